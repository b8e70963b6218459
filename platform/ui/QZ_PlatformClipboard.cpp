// The clipboard and its formats.
#include "QZ_PlatformClipboard.h"
#include "QZ_PlatformLasting.h"

#include "QZ_PlatformX11Clipboard.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace QZ_Platform
{
namespace
{
std::mutex registryMutex;
std::vector<std::string>& registeredNames()
{
    // Lasting: registered at load, read by an editor that may close after the library's static
    // destructors.
    static Lasting<std::vector<std::string>> names;
    return *names;
}

bool sameIgnoringAsciiCase(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
    {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z')
            x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z')
            y = static_cast<unsigned char>(y + 32);
        if (x != y)
            return false;
    }
    return true;
}

struct ClipboardState
{
    std::mutex mutex;
    bool open = false;
    bool available = true;
    std::map<ClipboardFormat, std::vector<std::uint8_t>> data;
};

ClipboardState& state()
{
    static ClipboardState instance;
    return instance;
}
} // namespace

ClipboardFormat registerClipboardFormat(std::string_view name)
{
    if (name.empty())
        return kClipboardNoFormat;
    std::lock_guard<std::mutex> lock(registryMutex);
    std::vector<std::string>& names = registeredNames();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (sameIgnoringAsciiCase(names[i], name))
            return ClipboardFormat(kFirstRegisteredFormat + i);
    if (kFirstRegisteredFormat + names.size() > 0xFFFF)
        return kClipboardNoFormat;
    names.emplace_back(name);
    return ClipboardFormat(kFirstRegisteredFormat + names.size() - 1);
}

std::string clipboardFormatName(ClipboardFormat format)
{
    std::lock_guard<std::mutex> lock(registryMutex);
    const std::vector<std::string>& names = registeredNames();
    if (format < kFirstRegisteredFormat || format - kFirstRegisteredFormat >= names.size())
        return {};
    return names[format - kFirstRegisteredFormat];
}

bool Clipboard::open()
{
    ClipboardState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (s.open || !s.available)
        return false;
    s.open = true;
    return true;
}

bool Clipboard::close()
{
    ClipboardState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const bool wasOpen = s.open;
    s.open = false;
    return wasOpen;
}

bool Clipboard::isOpen()
{
    ClipboardState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.open;
}

bool Clipboard::empty()
{
    ClipboardState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.open)
        return false;
    s.data.clear();
    return true;
}

bool Clipboard::setData(ClipboardFormat format, const void* data, std::size_t size)
{
    if (format == kClipboardNoFormat || (!data && size != 0))
        return false;
    ClipboardState& s = state();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.open)
            return false;
        const auto* bytes = static_cast<const std::uint8_t*>(data);
        s.data[format].assign(bytes, bytes + size);
    }
    // Other programs then ask us, and get the text as it is when they ask.
    if (format == kClipboardText)
        X11::claimDesktopClipboard();
    return true;
}

bool Clipboard::getData(ClipboardFormat format, std::vector<std::uint8_t>& data)
{
    ClipboardState& s = state();
    data.clear();
    {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (!s.open)
            return false;
    }
    // Text another program owns comes first; without an answer the store's own is given. The
    // lock is not held meanwhile: our own answers to other programs read the store.
    std::string desktop;
    if (format == kClipboardText && X11::readDesktopClipboard(desktop))
    {
        data.assign(desktop.begin(), desktop.end());
        data.push_back(0);
        return true;
    }
    std::lock_guard<std::mutex> lock(s.mutex);
    if (!s.open)
        return false;
    const auto it = s.data.find(format);
    if (it == s.data.end())
        return false;
    data = it->second;
    return true;
}

bool Clipboard::hasFormat(ClipboardFormat format)
{
    ClipboardState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    return s.data.count(format) != 0;
}

std::vector<ClipboardFormat> Clipboard::formats()
{
    ClipboardState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    std::vector<ClipboardFormat> result;
    for (const auto& entry : s.data)
        result.push_back(entry.first);
    return result;
}

void Clipboard::getTextLater(std::function<void(std::string text)> done)
{
    // The clipboard's own text, as getText reads it when no other program answers.
    auto own = [] {
        std::string text;
        if (!open())
            return text;
        X11::storedClipboardText(text);
        close();
        return text;
    };
    if (X11::readDesktopClipboardLater([done, own](bool got, std::string text) {
            if (done)
                done(got ? std::move(text) : own());
        }))
        return;
    if (done)
        done(own());
}

bool Clipboard::setText(std::string_view text)
{
    if (!open())
        return false;
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    const bool ok = empty() && setData(kClipboardText, bytes.data(), bytes.size());
    close();
    return ok;
}

std::string Clipboard::getText()
{
    if (!open())
        return {};
    std::vector<std::uint8_t> bytes;
    const bool found = getData(kClipboardText, bytes);
    close();
    if (!found)
        return {};
    const auto end = std::find(bytes.begin(), bytes.end(), std::uint8_t(0));
    return std::string(bytes.begin(), end);
}

namespace X11
{
bool storedClipboardText(std::string& text)
{
    ClipboardState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    const auto it = s.data.find(kClipboardText);
    if (it == s.data.end())
        return false;
    const auto end = std::find(it->second.begin(), it->second.end(), std::uint8_t(0));
    text.assign(it->second.begin(), end);
    return true;
}
} // namespace X11

void Clipboard::setAvailable(bool available)
{
    ClipboardState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.available = available;
}

void Clipboard::reset()
{
    ClipboardState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    s.data.clear();
    s.open = false;
    s.available = true;
}
} // namespace QZ_Platform
