// The notices waiting for an editor.
#include "QZ_PlatformNotices.h"
#include "QZ_PlatformLasting.h"

#include <deque>
#include <mutex>
#include <string>
#include <utility>

namespace QZ_Platform
{
namespace
{
// More than a few waiting notices means nobody is ticking; the oldest ones are enough.
constexpr std::size_t kMaxWaiting = 8;

struct Notice
{
    std::string title;
    std::string text;
    bool kept = false; // waits for the next editor
};

// One lock guards both the queue and the count, so no editor can close between the test for an
// open editor and the push that relies on it.
struct Mailbox
{
    std::mutex lock;
    std::deque<Notice> waiting;
    int showers = 0;
};

Mailbox& mailbox()
{
    static Lasting<Mailbox> box;
    return *box;
}
} // namespace

void showNotice(const char* title, const char* text)
{
    Mailbox& box = mailbox();
    std::lock_guard<std::mutex> hold(box.lock);
    // A full box turns the new notice away and leaves those waiting as they are: with eight
    // queued, the ninth is lost.
    if (box.showers <= 0 || box.waiting.size() >= kMaxWaiting)
        return;
    box.waiting.push_back({title ? title : "", text ? text : ""});
}

void keepNotice(const char* title, const char* text)
{
    Mailbox& box = mailbox();
    std::lock_guard<std::mutex> hold(box.lock);
    Notice notice{title ? title : "", text ? text : "", true};
    if (box.waiting.size() >= kMaxWaiting)
        return;
    for (const Notice& waiting : box.waiting)
        if (waiting.title == notice.title && waiting.text == notice.text)
            return;
    box.waiting.push_back(std::move(notice));
}

void addNoticeShower()
{
    Mailbox& box = mailbox();
    std::lock_guard<std::mutex> hold(box.lock);
    ++box.showers;
}

void removeNoticeShower()
{
    Mailbox& box = mailbox();
    std::lock_guard<std::mutex> hold(box.lock);
    // Two open editors: the first to close takes the count from 2 to 1 and every notice stays; the
    // second takes it to 0 and only kept ones remain. A removal at 0 changes nothing, so the count
    // never goes negative.
    if (box.showers > 0 && --box.showers == 0)
        std::erase_if(box.waiting, [](const Notice& notice) { return !notice.kept; });
}

bool takeNotice(std::string& title, std::string& text)
{
    Mailbox& box = mailbox();
    std::lock_guard<std::mutex> hold(box.lock);
    if (box.waiting.empty())
        return false;
    // The strings can be moved out because the entry is popped next, under the same lock. When
    // nothing waits, title and text keep what the caller had in them.
    title = std::move(box.waiting.front().title);
    text = std::move(box.waiting.front().text);
    box.waiting.pop_front();
    return true;
}
} // namespace QZ_Platform
