// Self-check cases of the AnaMark tuning reader.
#include "QZ_SelfCheck.h"
#include "QZ_SelfCheckUnits.h"
#include "QZ_TuneFile.h"

#include <boost/test/unit_test.hpp>

namespace
{

// Note 0 at -84, note 1 at -81.6, note 2 untouched.
void checkExactNotes(const QZ_TuneFile& tf)
{
    BOOST_CHECK_EQUAL(tf.getTargetNote(0), -84.0f);
    BOOST_CHECK_EQUAL(tf.getTargetNote(1), -81.6f);
    BOOST_CHECK_EQUAL(tf.getTargetNote(2), 2);
}

void tuneFileEmpty()
{
    QZ_TuneFile tf;
    for (int i = 0; i < 128; ++i)
        BOOST_CHECK_EQUAL(tf.getTargetNote(i), static_cast<float>(i));
}

void tuneFileParseTun()
{
    const char* text = "; Created by Scala\n"
                       "; 5 Tone Equal Temperament\n"
                       "[Tuning]\n"
                       "note 0=-8400\n"
                       "note 1=-8160\n"
                       "; AnaMark section\n"
                       "[Exact Tuning]\n"
                       "note 0=-8400.009000\n"
                       "note 1=-8160.005000\n";
    QZ_TuneFile tf("tun", text);
    BOOST_CHECK_CLOSE(tf.getTargetNote(0), -84.00009f, 0.0001);
    BOOST_CHECK_CLOSE(tf.getTargetNote(1), -81.60005f, 0.0001);
    BOOST_CHECK_EQUAL(tf.getTargetNote(2), 2);
}

void tuneFileParseTunSpaces()
{
    // One object parsed four times: note 1 is never named and keeps its identity value.
    struct Step
    {
        const char* text;
        int note0;
    };
    const Step steps[] = {
        {"; Created by Scala\n"
         "[Tuning]\n"
         "note 0= -8400\n"
         "; AnaMark section\n"
         "[Exact Tuning]\n"
         "note 0= -8400.000000\n",
         -84},
        {"[Tuning]\n"
         "note 0 =-8500\n"
         "; AnaMark section\n"
         "[Exact Tuning]\n"
         "note 0 =-8500.000000\n",
         -85},
        {"[Tuning]\n"
         " note 0 =-8500\n"
         "; AnaMark section\n"
         "[Exact Tuning]\n"
         " note 0 =-8500.000000\n",
         -85},
        {"[Tuning]\n"
         "  note 0   =    -8600\n"
         "; AnaMark section\n"
         "[Exact Tuning]\n"
         "   note 0   = -8600.000000\n",
         -86},
    };
    QZ_TuneFile tf("tun", steps[0].text);
    for (const Step& step : steps)
    {
        if (&step != &steps[0])
            tf.parse("tun", step.text);
        BOOST_CHECK_EQUAL(tf.getTargetNote(0), step.note0);
        BOOST_CHECK_EQUAL(tf.getTargetNote(1), 1);
    }
}

void tuneFileParseTunNoExact()
{
    QZ_TuneFile tf("tun", "[Tuning]\n"
                          "note 0=-8400\n"
                          "note 1=-8160\n"
                          "; AnaMark section\n");
    BOOST_CHECK_CLOSE(tf.getTargetNote(0), -84.0f, 0.0001);
    BOOST_CHECK_CLOSE(tf.getTargetNote(1), -81.6f, 0.0001);
    BOOST_CHECK_EQUAL(tf.getTargetNote(2), 2);
}

void tuneFileParseTunNoOrdinary()
{
    QZ_TuneFile tf("tun", "[Exact Tuning]\n"
                          "note 0=-8400.000000\n"
                          "note 1=-8160.000000\n");
    checkExactNotes(tf);
}

void tuneFileParseTunOtherKeys()
{
    QZ_TuneFile tf("tun", "[Exact Tuning]\n"
                          "factory thing=99\n"
                          "note 0=-8400.000000\n"
                          "string between=\"lalaolo\"\n"
                          "function_between=(parameters)\n"
                          ";comment inbetween\n"
                          "note 1=-8160.000000\n"
                          ";note 1=999.00000\n");
    checkExactNotes(tf);
}

void tuneFileParseTunNotesInComments()
{
    QZ_TuneFile tf("tun", "[Exact Tuning]\n"
                          "note 0=-8400.000000\n"
                          "note 1=-8160.000000\n"
                          ";note 1=999.00000\n"
                          ";note 2=12.00000\n");
    checkExactNotes(tf);
}

void tuneFileParseTunLineEnds()
{
    QZ_TuneFile lf("tun", "; Created by Scala\n"
                          "; 5 Tone Equal Temperament\n"
                          "; AnaMark section\n"
                          "[Exact Tuning]\n"
                          "note 0=-8400.000000\n"
                          "note 1=-8160.000000\n"
                          "\n");
    checkExactNotes(lf);

    QZ_TuneFile crlf("tun", "; Created by \r\n"
                            "Scala\r\n"
                            "; 5 Tone Equal Temperament\r\n"
                            "; AnaMark section\r\n"
                            "[Exact Tuning]\r\n"
                            "note 0=-8400.000000\r\n"
                            "note 1=-8160.000000\r\n"
                            "\r\n");
    checkExactNotes(crlf);
}

void tuneFileGetType()
{
    BOOST_CHECK_EQUAL(QZ_TuneFile::isExtensionSupported("tun"), true);
    BOOST_CHECK_EQUAL(QZ_TuneFile::isExtensionSupported("TuN"), true);
    BOOST_CHECK_EQUAL(QZ_TuneFile::isExtensionSupported(".TuN"), true);
    BOOST_CHECK_EQUAL(QZ_TuneFile::isExtensionSupported("msf"), false);
    BOOST_CHECK_EQUAL(QZ_TuneFile::isExtensionSupported("MsF"), false);
    BOOST_CHECK_EQUAL(QZ_TuneFile::isExtensionSupported("foo"), false);
}

} // namespace

void QZ_SelfCheck::registerTest_QZ_TuneFile()
{
    addCase("QZ_TuneFile_empty", &tuneFileEmpty);
    addCase("QZ_TuneFile_parse_tun", &tuneFileParseTun);
    addCase("QZ_TuneFile_parse_tun_spaces", &tuneFileParseTunSpaces);
    addCase("QZ_TuneFile_parse_tun_no_exact", &tuneFileParseTunNoExact);
    addCase("QZ_TuneFile_parse_tun_no_ordinary", &tuneFileParseTunNoOrdinary);
    addCase("QZ_TuneFile_parse_tun_other_keys", &tuneFileParseTunOtherKeys);
    addCase("QZ_TuneFile_parse_tun_notes_in_comments", &tuneFileParseTunNotesInComments);
    addCase("QZ_TuneFile_parse_tun_line_ends", &tuneFileParseTunLineEnds);
    addCase("QZ_TuneFile_get_type", &tuneFileGetType);
}
