// Reader of AnaMark tuning files ("tun"): turns the file's text into the target note of each
// of the 128 MIDI notes, in semitones with a fraction. The GUI's loading code makes one as a
// short-lived local after reading the whole file; it allocates nothing and holds no lock.
#pragma once

class QZ_TuneFile
{
public:
    static constexpr int kNotes = 128;
    // Target notes above this are answered as this.
    static constexpr float kHighestTarget = 150.0f;

    QZ_TuneFile(); // identity table: note i sounds at i
    QZ_TuneFile(const char* extension, const char* content);

    // Reads "[Tuning]", then "[Exact Tuning]", into the table; notes the text does not name
    // keep their value. The extension must be supported and neither text may be null.
    void parse(const char* extension, const char* content);

    // "tun" in any case, with or without one leading '.'. Overlong extensions are not ours.
    static bool isExtensionSupported(const char* extension);

    // note 0..127
    float getTargetNote(int note) const;

private:
    void parseSection(const char* content);

    float table[kNotes];
};
