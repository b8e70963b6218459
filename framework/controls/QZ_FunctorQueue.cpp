// The queue of a control's deferred calls, run when their tick time comes.
#include "QZ_FunctorQueue.h"

#include "QZ_Platform.h"
#include "QZ_ViewMan.h"
#include "QZ_View_Interface.h"

void QZ_FunctorQueue::UnsetFunctor::operator()() const
{
    QZ_View_Interface* core = viewMan ? viewMan->getViewInterface() : nullptr;
    if (!core)
        return;
    const float zero = 0.0f;
    core->view_setParameter(parameter, &zero);
}

void QZ_FunctorQueue::push(QZ_ViewMan* viewMan, std::int32_t parameter, std::uint32_t delay)
{
    const std::uint32_t due = QZ_Platform::tickCount() + delay;
    calls.push_back(std::make_unique<MyFunctorT<UnsetFunctor>>(due, UnsetFunctor{viewMan, parameter}));
}

void QZ_FunctorQueue::run(std::uint32_t now)
{
    // A call may push further calls: the walk restarts after each one.
    for (bool restart = true; restart;)
    {
        restart = false;
        for (auto it = calls.begin(); it != calls.end(); ++it)
        {
            if (static_cast<std::int32_t>(now - (*it)->dueTime) < 0)
                continue;
            std::unique_ptr<MyFunctorV> call = std::move(*it);
            calls.erase(it);
            (*call)();
            restart = true;
            break;
        }
    }
}
