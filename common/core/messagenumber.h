#pragma once

#include <type_traits>

namespace korvalis {

// The number of a message's name (SharedMessage, ClientMessage, the phone
// program's Msg…): what a catalogue's rows are keyed by. Each catalogue's
// names are a type of their own, so that a bare number or another
// catalogue's name never compiles as a message; this is the one way back to
// the number. The other way, naming a message by its number (a table of
// codes, a test's rows), constructs the name from the number explicitly.
template <typename Message>
requires std::is_enum_v<Message>
constexpr int messageNumber(Message message)
{
    return static_cast<int>(message);
}

} // namespace korvalis
