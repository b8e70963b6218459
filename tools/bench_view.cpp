// Cost of the view interface's two sides of a parameter change from another thread: marking
// it (what a host or the engine does on its own thread, also the audio thread) and the
// editor tick that shows the marked changes. Run by hand, never by ctest:
//   build/tools/zq_bench_view
#include "QZ_Base_View_Interface.h"
#include "QZ_Platform.h"
#include "QZ_ViewMan.h"
#include "ViewTypes.h"
#include "Zelquorin_AudioMan.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace
{
void silent(const char*) {}

class ProductView : public QZ_Base_View_Interface
{
public:
    explicit ProductView(QZ_AudioMan* m) : man(m) {}
    QZ_AudioMan* getAudioMan() override { return man; }
    QZ_AudioMan* man;
};

struct Editor
{
    Editor()
    {
        QZ_Platform::setDebugSink(&silent);
        man->initialize();
        viewMan = std::make_unique<QZ_ViewMan>(&view);
    }
    ~Editor() { viewMan.reset(); }
    std::unique_ptr<Zelquorin_AudioMan> man = std::make_unique<Zelquorin_AudioMan>(Zelquorin_AudioMan::kPluginID);
    ProductView view{man.get()};
    std::unique_ptr<QZ_ViewMan> viewMan;
};

// 32 parameter changes of one block, marked on the audio thread.
void markBlockOfChanges(benchmark::State& state)
{
    Editor editor;
    const int n = editor.view.getNumParameters();
    for (auto _ : state)
        for (int i = 0; i < 32; ++i)
            editor.view.markParameterChanged((i * 37) % n);
    editor.view.applyMarkedChanges();
}

// The tick that shows 32 marked changes to an editor without controls.
void applyMarkedChanges(benchmark::State& state)
{
    Editor editor;
    const int n = editor.view.getNumParameters();
    for (auto _ : state)
    {
        state.PauseTiming();
        for (int i = 0; i < 32; ++i)
            editor.view.markParameterChanged((i * 37) % n);
        state.ResumeTiming();
        benchmark::DoNotOptimize(editor.view.applyMarkedChanges());
    }
}
} // namespace

BENCHMARK(markBlockOfChanges);
BENCHMARK(applyMarkedChanges);

BENCHMARK_MAIN();
