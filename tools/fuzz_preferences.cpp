// libFuzzer harness for the preference file. The input is a whole
// "com.zavo.FuzzPrefs.Preferences.txt" in the support folder of a private base folder. The view
// side's store reads it the way an editor does (loadDefaults), writes what it holds back to
// the file, and a second store reads that again; both stores are then destroyed. A crash, a
// sanitizer report or a leak is a fault: the file is user data and may be edited by hand.
//
// Fuzzed in a libFuzzer build, with clang:
//   CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DZQ_BUILD_FUZZERS=ON
//       -DCMAKE_CXX_FLAGS="-g -O1 -fsanitize=address,undefined -fsanitize=fuzzer-no-link"   (one line)
//   cmake --build build-fuzz --target zq_fuzz_preferences
//   build-fuzz/tools/zq_fuzz_preferences -timeout=5 -max_len=4096 corpus/
#include "QZ_Directory.h"
#include "QZ_Folders.h"
#include "QZ_Platform.h"
#include "QZ_Preferences.h"
#include "QZ_PreferencesView.h"
#include "QZ_ProcessDescription.h"
#include "QZ_STD_text.h"
#include "TestFolder.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace
{
constexpr const char* kProduct = "FuzzPrefs";

// What the view manager does as the reader's storage.
struct StoreStorage : QZ_IPreferencesStorage
{
    StoreStorage(QZ_PreferencesView* inView, const QZ_ProcessDescription* inDescription)
        : view(inView), description(inDescription)
    {
    }
    void setPreference(const char* section, const char* key, const char* value, int id, int kind, int flag) override
    {
        view->setPreference(section, key, value, id, kind, description, flag != 0, false);
    }
    QZ_PreferenceEntry* getPreference(const char* section, const char* key, int id) override
    {
        return view->getSetupPreferences(section, key, id);
    }
    void setAuthor(const char* text) override { QZ_PreferencesView::setAuthorText(text); }

    QZ_PreferencesView* view;
    const QZ_ProcessDescription* description;
};

const std::string& preferencesFile()
{
    static const std::string file = [] {
        QZ_Directory folder;
        if (getFolder(folder, kFolderSupport, kFolderOptionShared, "zavo", kProduct) != 0)
            std::abort();
        QZ_String path;
        folder.getPath(path);
        char narrow[1024] = {};
        path.copyToBuffer(narrow, sizeof narrow - 1);
        return std::string(narrow) + "com.zavo." + kProduct + ".Preferences.txt";
    }();
    return file;
}

void discardTrace(const char*)
{
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A base folder of its own, so no real preference file is ever touched.
    static const TestFolder base("zq-fuzz-prefs");
    setenv("ZELQUORIN_BASE", base.path().c_str(), 1);
    QZ_Platform::setDebugSink(&discardTrace);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (std::FILE* out = std::fopen(preferencesFile().c_str(), "wb"))
    {
        if (size > 0 && std::fwrite(data, 1, size, out) != size)
            std::abort();
        std::fclose(out);
    }
    else
        std::abort();

    QZ_ProcessDescription description;
    QZ_STD::Strncpy(description.productName, kProduct, 32);
    QZ_PreferencesView* first = QZ_PreferencesView::get(kProduct);
    StoreStorage reader(first, &description);
    QZ_Preferences::loadDefaults(description, &reader);
    // The author text and every entry go back to the file, which must read again.
    first->storePreferences(description, QZ_PreferencesView::getAuthorText());
    const int count = first->getNumPreferences();
    first->destroy();

    QZ_PreferencesView* second = QZ_PreferencesView::get(kProduct);
    StoreStorage rereader(second, &description);
    QZ_Preferences::loadDefaults(description, &rereader);
    // Writing never adds entries; entries that were equal in all but their text may merge.
    if (second->getNumPreferences() > count)
        __builtin_trap();
    second->destroy();
    return 0;
}
