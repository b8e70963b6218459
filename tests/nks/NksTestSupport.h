// Helpers of the NKS suite: byte-built payloads, written bytes and the message of a thrown exception.
#pragma once

#include "MsgPackChunk.h"

#include <RIFF.h>

#include <cstdint>
#include <sstream>
#include <string>

namespace NksTest
{

struct Payload
{
    std::string bytes;
    Payload& byte(int value)
    {
        bytes += static_cast<char>(value);
        return *this;
    }
    Payload& raw(const std::string& text)
    {
        bytes += text;
        return *this;
    }
    // Short string form (up to 31 bytes).
    Payload& str(const std::string& text)
    {
        byte(0xA0 + static_cast<int>(text.size()));
        return raw(text);
    }
};

inline std::string written(MsgPackChunk& chunk)
{
    std::stringstream out;
    chunk.write(out);
    return out.str();
}

inline bool parseAll(MsgPackChunk& chunk, const std::string& payload)
{
    std::stringstream in(payload);
    return chunk.parse(in, 0, static_cast<int>(payload.size()));
}

// The what() text of the exception of type E that f throws; "" when it throws nothing.
template <typename E, typename F>
std::string messageOf(F&& f)
{
    try
    {
        f();
    }
    catch (const E& e)
    {
        return e.what();
    }
    return "";
}

inline std::string hex(const std::string& bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    for (unsigned char c : bytes)
    {
        if (!text.empty())
            text += ' ';
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

inline std::string u32le(std::uint32_t v)
{
    std::string s;
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
    return s;
}

} // namespace NksTest
