#pragma once

#include <QMetaType>

namespace korvalis {

// Whether a QVariant's type id is one of the whole-number types (signed or
// unsigned, any width; bool is not).
inline bool isIntegerMetaType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

// A whole number or a floating-point one.
inline bool isNumberMetaType(int typeId)
{
    return isIntegerMetaType(typeId) || typeId == QMetaType::Double || typeId == QMetaType::Float;
}

} // namespace korvalis
