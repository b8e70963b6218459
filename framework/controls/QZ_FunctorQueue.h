// Deferred calls of a control, each due at a time of the system tick count (milliseconds).
// The owner pushes calls and runs the queue from its timer; calls that are due are made,
// deleted and removed. Destroying the queue drops the calls still pending. GUI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class QZ_ViewMan;

class QZ_FunctorQueue
{
public:
    class MyFunctorV
    {
    public:
        explicit MyFunctorV(std::uint32_t due) : dueTime(due) {}
        virtual ~MyFunctorV() = default;
        virtual void operator()() = 0;
        std::uint32_t dueTime;
    };

    template <typename F>
    class MyFunctorT : public MyFunctorV
    {
    public:
        MyFunctorT(std::uint32_t due, F f) : MyFunctorV(due), function(f) {}
        void operator()() override { function(); }
        F function;
    };

    // Sets a parameter to 0 through the view manager's view interface.
    struct UnsetFunctor
    {
        QZ_ViewMan* viewMan;
        std::int32_t parameter;
        void operator()() const;
    };

    // A new unset call due `delay` milliseconds after the current tick count, appended.
    void push(QZ_ViewMan* viewMan, std::int32_t parameter, std::uint32_t delay);
    // Makes every call whose due time is not after `now` (the tick count wraps around).
    void run(std::uint32_t now);
    std::size_t size() const { return calls.size(); }

private:
    std::vector<std::unique_ptr<MyFunctorV>> calls;
};
