// A folder that refuses to be listed for one scope, to whoever runs the test: its read and
// search permissions are taken away, and root, who reads every folder whatever its mode, gives
// up for the scope the two capabilities that let it (on the calling thread; they stay in its
// permitted set and come back at the end). ok() is false, with the reason, where that cannot
// be done, and the case then skips. The folder's mode comes back at the end.
#pragma once

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/capability.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

class ScopedUnreadable
{
public:
    explicit ScopedUnreadable(const std::string& folder) : folder(folder)
    {
        struct stat info{};
        if (::stat(folder.c_str(), &info) != 0 || ::chmod(folder.c_str(), 0) != 0)
        {
            problem = "cannot take the permissions of " + folder + " away: " + std::strerror(errno);
            return;
        }
        mode = info.st_mode & 07777;
        changed = true;
        if (::geteuid() == 0 && !dropReadOverride())
            return;
        // Whatever the reason, a folder that still lists is no test of one that cannot.
        if (canList())
            problem = "the folder still lists after its permissions were taken away";
    }
    ~ScopedUnreadable()
    {
        if (dropped)
            setEffective(saved);
        if (changed)
            ::chmod(folder.c_str(), mode);
    }
    ScopedUnreadable(const ScopedUnreadable&) = delete;
    ScopedUnreadable& operator=(const ScopedUnreadable&) = delete;

    bool ok() const { return problem.empty(); }
    const std::string& reason() const { return problem; }

private:
    static constexpr unsigned kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

    bool dropReadOverride()
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        if (::syscall(SYS_capget, &header, saved) != 0)
        {
            problem = std::string("capget: ") + std::strerror(errno);
            return false;
        }
        __user_cap_data_struct reduced[2] = {saved[0], saved[1]};
        reduced[0].effective &= ~kOverrides;
        if (!setEffective(reduced))
        {
            problem = std::string("capset: ") + std::strerror(errno);
            return false;
        }
        dropped = true;
        return true;
    }
    static bool setEffective(__user_cap_data_struct* data)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        return ::syscall(SYS_capset, &header, data) == 0;
    }
    bool canList() const
    {
        // opendir without <dirent.h>: O_DIRECTORY asks for the same read permission.
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        ::close(fd);
        return true;
    }

    std::string folder;
    std::string problem;
    mode_t mode = 0;
    bool changed = false;
    bool dropped = false;
    __user_cap_data_struct saved[2] = {};
};
