// A small tmpfs mounted over a test's folder for one scope: a disk that fills up, or a folder
// that refuses every write even to root (where chmod stops nothing). Mounting needs the right
// to mount; ok() is false, with the reason, where the test may not, and the case then skips.
#pragma once

#include <cerrno>
#include <cstring>
#include <string>
#include <sys/mount.h>

class ScopedMount
{
public:
    ScopedMount(const std::string& folder, std::size_t bytes, bool readOnly = false) : folder(folder)
    {
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        if (::mount("tmpfs", folder.c_str(), "tmpfs", readOnly ? MS_RDONLY : 0, options.c_str()) != 0)
            problem = std::string("cannot mount a tmpfs here: ") + std::strerror(errno);
        else
            mounted = true;
    }
    ~ScopedMount()
    {
        if (mounted)
            ::umount2(folder.c_str(), MNT_DETACH);
    }
    ScopedMount(const ScopedMount&) = delete;
    ScopedMount& operator=(const ScopedMount&) = delete;

    bool ok() const { return mounted; }
    // From now on the folder refuses every write, root's too; what was written there stays.
    bool makeReadOnly()
    {
        return mounted && ::mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    }
    const std::string& reason() const { return problem; }

private:
    std::string folder;
    bool mounted = false;
    std::string problem;
};
