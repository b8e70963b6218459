// Self-check case of the filesystem factory, over scratch folders on disk.
#include "QZ_FilesystemFactory.h"
#include "QZ_SelfCheck.h"
#include "QZ_SelfCheckTmp.h"
#include "QZ_SelfCheckUnits.h"

#include <boost/make_shared.hpp>
#include <boost/test/unit_test.hpp>

#include <filesystem>

namespace
{

// Points every folder of the product into the scratch folder, the data folder included, so
// that running the self-checks never makes folders in the user's data folder.
class QZ_TestFilesystemFactory : public QZ_FilesystemFactory
{
public:
    QZ_TestFilesystemFactory(const QZ_String& support, const QZ_String& patches, const QZ_String& data)
        : support(support), patches(patches), data(data)
    {
    }

    QZ_String getSupportPath(const char*) override { return support; }
    QZ_String getPatchesPath(const char*, const char*) override { return patches; }
    QZ_String getDataPath(const char*) override { return data; }

private:
    QZ_String support;
    QZ_String patches;
    QZ_String data;
};

boost::shared_ptr<QZ_TestFilesystemFactory> createTestFactory()
{
    const std::filesystem::path base = QZ_SelfCheck::freshTmpFolder("test_filesystem_factory_Zelquorin.data");
    std::filesystem::create_directories(base / "support");
    std::filesystem::create_directories(base / "patches");
    std::filesystem::create_directories(base / "data");
    using QZ_SelfCheck::toQZString;
    return boost::make_shared<QZ_TestFilesystemFactory>(toQZString(base / "support"), toQZString(base / "patches"),
                                                        toQZString(base / "data"));
}

void factoryStructure()
{
    boost::shared_ptr<QZ_TestFilesystemFactory> factory = createTestFactory();
    boost::shared_ptr<QZ_Filesystem> fs = factory->createFilesystem("Test", "Test");
    BOOST_CHECK(fs->exists("/patches"));
    BOOST_CHECK(fs->exists("/patches/MIDI Programs"));
    BOOST_CHECK(fs->exists("/support"));
}

} // namespace

void QZ_SelfCheck::registerTest_QZ_FilesystemFactory()
{
    addCase("QZ_FilesystemFactory_Structure", &factoryStructure);
}
