// An editor of the product "Zq" over the text-parameter core ("PCore"/"GFile"), with a
// scripts folder of its own in the test's temporary folder and the test control types.
#pragma once

#include "GuiTestControls.h"
#include "QZ_Directory.h"
#include "QZ_Folders.h"
#include "QZ_View_ControlsRegistrar.h"
#include "QZ_View_Label.h"
#include "TestFolder.h"
#include "TextParameterCore.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace SkinSetup
{
inline std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeFile(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// The maker's folder that holds "Themes" (below the test's base folder).
inline std::filesystem::path themesFolder(const char* productName)
{
    QZ_Directory folder;
    getFolder(folder, kFolderSupport, kFolderOptionNone, "zavo", productName);
    QZ_String path;
    folder.getPath(path);
    char text[1024] = {};
    path.copyToBuffer(text, sizeof text - 1);
    return std::filesystem::path(text) / "Themes";
}

// Points the view manager's input references at controls, as input would.
class ViewMan : public QZ_ViewMan
{
public:
    using QZ_ViewMan::QZ_ViewMan;
    void pointAt(QZ_ViewControl* focus, QZ_ViewControl* wheel, QZ_ViewControl* key, QZ_ViewControl* anchor,
                 QZ_ViewControl* textInput)
    {
        focusControl = focus;
        wheelControl = wheel;
        wheelTicks = 20;
        keyHandler = key;
        navigationAnchor = anchor;
        textInputControl = textInput;
    }
};

struct Editor
{
    TestFolder scriptsFolder{"setup"};
    std::filesystem::path folder = scriptsFolder.path();
    TextParameterCore core;
    int gFile = -1;
    std::unique_ptr<ViewMan> viewMan;
    QZ_Rect bounds{0, 0, 712, 350};

    explicit Editor(const char* productName = "Zq", bool skinEditor = false)
    {
        // Themes and stored preferences of earlier tests would choose another skin.
        const auto themes = themesFolder(productName);
        std::filesystem::remove_all(themes);
        for (const char* kind : {"Preferences", "UIprefs"})
            std::filesystem::remove(themes.parent_path() /
                                    (std::string("com.zavo.") + productName + "." + kind + ".txt"));
        gFile = core.addTextParameter("PCore", "GFile", "");
        viewMan = std::make_unique<ViewMan>(&core);
        QZ_View_ControlsRegistrar* registrar = QZ_View_ControlsRegistrar::getRegistrar();
        for (const ControlTypeInfo* info : {&GuiTest::Pane::typeInfo, &GuiTest::Knob::typeInfo})
            if (!registrar->isRegistered(*info))
                registrar->registerControlType(*info, 0);
        QZ_ProcessDescription description;
        std::strncpy(description.productName, productName, sizeof description.productName - 1);
        description.editorFlag = skinEditor ? 1 : 0;
        viewMan->setProcessDescription(description);
        viewMan->setPath(QZ_ViewMan::kPathScripts, scripts().c_str());
    }
    ~Editor()
    {
        viewMan.reset();
    }

    // The scripts folder as the host layer sets it: ending with a separator.
    std::string scripts() const { return folder.string() + "/"; }
    void write(const std::string& name, const std::string& text) const { writeFile(folder / name, text); }
    std::string read(const std::string& name) const { return readFile(folder / name); }

    void open() { viewMan->initialize(&bounds); }

    QZ_ViewControl* find(const char* name)
    {
        QZ_ViewControl* root = viewMan->getRootControl();
        return root ? dynamic_cast<QZ_ViewControl*>(root->findObject(name)) : nullptr;
    }
    std::string labelText(const char* name)
    {
        auto* label = dynamic_cast<QZ_View_Label*>(find(name));
        return label ? label->getText() : "(none)";
    }
};
} // namespace SkinSetup
