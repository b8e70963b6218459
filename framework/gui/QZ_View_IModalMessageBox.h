// A modal message box of the editor: the view manager queues boxes and shows them one at a
// time on its timer, and deletes each when it is done (or when its init fails). GUI thread.
#pragma once

class QZ_ViewMan;

class QZ_View_IModalMessageBox
{
public:
    virtual ~QZ_View_IModalMessageBox() = default;
    // Finds the box's skin controls; false when they are missing (the box is then dropped).
    virtual bool init() = 0;
    virtual void show() = 0;
    virtual bool isDone() = 0;
    virtual void onConfirmButtonClicked() = 0;
    virtual void onAbortButtonClicked() = 0;
    virtual void onDisagreeButtonClicked() = 0;
    virtual void close() = 0;
};

// Tells the user that the engine reset its base latency to 16 samples.
class QZ_View_BaseLatencyEmergencyMessageBox : public QZ_View_IModalMessageBox
{
public:
    static constexpr const char* kTitle = "Base Latency Reset";
    static constexpr const char* kButton = "OK";
    static constexpr const char* kText =
        "'Base Latency' was reset to the default setting of '16 samples' due to your host sending irregular "
        "buffer sizes.\n\nFor more information refer to the manual section Configuration > Audio > Base Latency\n";

    explicit QZ_View_BaseLatencyEmergencyMessageBox(QZ_ViewMan* owner) : viewMan(owner) {}

    // The box needs the skin's message-box controls, which the base GUI does not have.
    bool init() override { return false; }
    void show() override {}
    bool isDone() override { return done; }
    void onConfirmButtonClicked() override { done = true; }
    void onAbortButtonClicked() override { done = true; }
    void onDisagreeButtonClicked() override { done = true; }
    void close() override { done = true; }

    QZ_ViewMan* getViewMan() const { return viewMan; }

protected:
    QZ_ViewMan* viewMan;
    bool done = false;
};
