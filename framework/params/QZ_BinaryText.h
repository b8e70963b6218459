// The text codec of a state's data section: turns the binary records of the complex
// parameters into printable text ("?" word table, byte table "!" body "=" checksum) and back.
// The ten most frequent 32-bit words get the letters "q".."z", the 26 most frequent bytes
// "A".."Z", other bytes are two letters "a".."p"; an item may carry a decimal repeat count.
// Lines break after every 64th character; the decoder skips everything below "!".
//
// Plain functions, any thread, no allocation. Decoding failures go to the trace log and are
// answered with false; the codec writes nothing on standard output.
#pragma once

// Writes the encoded text of length bytes of data into out and returns the characters
// written; no terminator is written. out must hold the encoded text and at least length
// bytes: its first length bytes serve as scratch while the words are counted. The encoded
// text of n bytes never exceeds encodedTextBound(n) characters.
int encodeBinaryText(char* out, const unsigned char* data, int length);
int encodedTextBound(int length);

// Decodes the NUL-terminated text into out (null: only counts) and answers true when it
// decoded completely and its checksum matched. Never writes more than maxBytes bytes; bytes
// produced before a failure stay in out. bytesOut, when given, receives the bytes produced.
bool decodeBinaryText(unsigned char* out, const char* text, int maxBytes, int* bytesOut = nullptr);

// The next character above blank from *position (advancing it past that character); at the
// end of the text 0, with *position past the terminator.
char nextVisibleChar(int* position, const char* text);
