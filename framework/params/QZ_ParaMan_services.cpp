// The parameter manager's smaller services: the revision, parameter locking on InterCom
// request, and the lifetime of the script keyword table and the meter lists.
#include "QZ_ParaMan.h"

#include "ParamKeyWords.h"
#include "QZ_ProcessState.h"
#include "QZ_STD.h"

#include <cstring>

namespace
{
constexpr int kRevisionMessage = 85;
} // namespace

void QZ_ParaMan::startServices()
{
    keyWords = new ParamKeyWords(this);
}

void QZ_ParaMan::stopServices()
{
    delete keyWords;
    keyWords = nullptr;
    releaseMeterLists();
}

void QZ_ParaMan::setRevision(int inRevision, bool silent)
{
    // The process state's copy starts zeroed before the first call; the manager's own copy
    // starts at the build's revision, and afterwards both agree.
    if (!silent && inRevision != revision) sendMessage(0, kRevisionMessage, inRevision, nullptr);
    revision = inRevision;
    if (processState) processState->revision = inRevision;
}

void QZ_ParaMan::receiveCom(const char* subject, const char* body)
{
    if (!subject || !body) return;
    const bool lock = std::strcmp(subject, "lock Parameter") == 0;
    if (!lock && std::strcmp(subject, "unlock Parameter") != 0) return;
    int index = -1;
    QZ_STD::SScanf(body, "%d", &index);
    if (!params_Info || index < 0 || index >= numParams) return;
    QZ_ParameterInfo& info = params_Info[index];
    if (lock)
    {
        info.flags |= static_cast<std::int32_t>(kPF_locked);
        QZ_STD::trace("locked %s", info.name);
    }
    else
    {
        info.flags &= ~static_cast<std::int32_t>(kPF_locked);
        QZ_STD::trace("unlocked %s", info.name);
    }
}
