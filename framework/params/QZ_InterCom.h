// InterCom: short text messages between framework objects that do not know each other. A
// message is one text "\@<addressees>\#<subject>\+<body>", addressees separated by ",".
// These free functions format and parse that text; QZ_InterComObject.h carries messages in
// and out of the engine. Reentrant and allocation-free; formatMessage may run on the audio
// thread.
#pragma once

#include <cstdint>

inline constexpr int InterCom_MAX_ADDRESSES = 8;
inline constexpr int InterCom_ADDRESSEE_LENGTH = 32; // names of at most 31 characters
inline constexpr int InterCom_SUBJECT_LENGTH = 32;   // subjects of at most 31 characters
inline constexpr int InterCom_BODY_LENGTH = 1024;    // the dispatcher's body buffer

namespace QZ_InterCom
{
// Writes at most capacity bytes, terminator included; returns the characters written.
int formatMessage(char* out, int capacity, const char* addressees, const char* subject, const char* body);
// Parses a message text of at most length characters. Names and the subject are cut at 31
// characters, addressees beyond 8 are ignored and the body is cut to bodyCapacity - 1; text
// before the first marker lands in the body. Returns the number of addressees (0..8).
int splitMessage(char (*addressees)[InterCom_ADDRESSEE_LENGTH], char* subject, char* body, const char* text,
                 int length, int bodyCapacity = InterCom_BODY_LENGTH);
// Whether a sender may send this: at most 8 addressee names of at most 31 characters each,
// and a subject of at most 31 characters. Traces the reason when not.
bool checkMessage(const char* addressees, const char* subject);
} // namespace QZ_InterCom
