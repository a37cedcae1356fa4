// The server's conversion of call arguments, and the checked reading of
// whole numbers, on arbitrary CBOR values: no crash, no undefined
// behaviour; a value accepted for a type converts back to the wire.

#include "platform/core/wire/value.h"
#include "server/dispatch/coercion.h"

#include <QCborValue>
#include <cstddef>
#include <cstdint>

using namespace korvalis;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // As the frame decoder does: a value is used only when it decoded whole.
    QCborParserError error;
    const QCborValue value = QCborValue::fromCbor(
        QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)), &error);
    if (error.error != QCborError::NoError)
        return 0;
    wire::checkedInteger(value);
    wire::checkedInteger(value, -128, 127);
    (void)wire::fromCbor(value);
    for (ArgType type :
         {ArgType::Int, ArgType::Int8, ArgType::Float, ArgType::Text, ArgType::Bool, ArgType::DateTime}) {
        for (ParamDir dir : {ParamDir::In, ParamDir::Out}) {
            const std::optional<QVariant> v = coerceArgument(value, type, dir);
            if (v && v->isValid() && !argumentToCbor(*v, type))
                __builtin_trap(); // an accepted value must go back on the wire
        }
    }
    return 0;
}
