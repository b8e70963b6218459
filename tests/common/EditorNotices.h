// An open editor's side of the notices (QZ_PlatformNotices.h): what its next tick would show in
// its message box. Notices kept from before it opened (another case's) go at once, unless it
// is the editor opened later that should show them; it takes everything left when it closes.
#pragma once

#include "QZ_PlatformNotices.h"

#include <string>
#include <utility>
#include <vector>

struct EditorNotices
{
    explicit EditorNotices(bool showKept = false)
    {
        QZ_Platform::addNoticeShower();
        if (!showKept)
            taken();
    }
    ~EditorNotices()
    {
        taken();
        QZ_Platform::removeNoticeShower();
    }
    EditorNotices(const EditorNotices&) = delete;
    EditorNotices& operator=(const EditorNotices&) = delete;
    std::vector<std::pair<std::string, std::string>> taken()
    {
        std::vector<std::pair<std::string, std::string>> notices;
        std::string title, text;
        while (QZ_Platform::takeNotice(title, text))
            notices.emplace_back(title, text);
        return notices;
    }
};
