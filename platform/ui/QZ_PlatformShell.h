// Opening links, folders and files with the desktop's handler, and showing a file in its
// folder. For real, the handler is xdg-open, started with an argument vector (never through a
// shell) and not waited for. Links must be http, https or mailto; folders and files must lie
// inside one of the allowed folders (the product's data and support folders, set by the host
// layer), checked after resolving links and "..". Tests install a RecordingShellLauncher. Any
// thread; the settings are guarded.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace QZ_Platform
{
enum class ShellTarget
{
    Link,
    Folder,
    File,
};

enum class ShellResult
{
    Opened,
    Refused, // the text is not something we open
    Failed,  // allowed, but the handler could not be started
};

class ShellLauncher
{
public:
    virtual ~ShellLauncher() = default;
    // Starts the program of argv[0] with these arguments; false when it cannot be started.
    virtual bool launch(const std::vector<std::string>& argv) = 0;
};

class RecordingShellLauncher : public ShellLauncher
{
public:
    bool launch(const std::vector<std::string>& argv) override;
    std::vector<std::vector<std::string>> launched;
    bool succeed = true;
};

class Shell
{
public:
    static ShellResult open(ShellTarget kind, std::string_view text);
    // Opens the folder that holds path (a file or folder inside an allowed folder); an allowed
    // folder whose holder lies outside opens itself.
    static ShellResult reveal(std::string_view path);

    static void setAllowedFolders(std::vector<std::string> folders);
    // Installs a launcher (null: xdg-open) and returns the previous one.
    static ShellLauncher* setLauncher(ShellLauncher* launcher);

    // The checks open applies.
    static bool isAllowedLink(std::string_view link);
    // The resolved absolute path when it names an existing entry of that kind inside an
    // allowed folder; "" otherwise.
    static std::string allowedPath(std::string_view path, ShellTarget kind);
};
} // namespace QZ_Platform
