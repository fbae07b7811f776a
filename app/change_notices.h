#pragma once

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

class QElapsedTimer;
class QTimer;

namespace tavorin {

namespace notices {

// The shortest time between two refreshes that change notices ask for: a burst of notices (a
// colleague clicking through statuses, a migration) becomes one refresh per gap.
inline constexpr std::chrono::milliseconds kRefreshGap{200};

// When the refresh that another program's change notice asks for may run. Times are what a
// steady clock says, in milliseconds. A refresh never runs inside another one (a modal report in
// a refresh runs an event loop that may deliver the next notice), and one that starts after a
// notice has arrived answers that notice, whoever ran it (the timer or the notice).
class RefreshPacing {
public:
    using Millis = std::chrono::milliseconds;
    explicit RefreshPacing(Millis gap = kRefreshGap) : gap_(gap) {}

    // A notice arrived: how long to wait before the refresh, or nothing when one is waiting or
    // running already (the running one asks again when it ends).
    std::optional<Millis> noticed(Millis now);
    // The wait ended: whether the refresh runs now.
    bool due() const { return pending_ && running_ == 0; }
    // A refresh (of the timer or of a notice) starts; the notices so far are answered by it.
    void started(Millis now);
    // It ended: how long to wait before the one a notice asked for meanwhile, if any.
    std::optional<Millis> ended(Millis now);

    bool pending() const { return pending_; }
    bool running() const { return running_ > 0; }

private:
    Millis waitFrom(Millis now) const;

    Millis gap_;
    std::optional<Millis> lastStart_;
    bool pending_ = false;
    int running_ = 0;
};

} // namespace notices

// Runs the refresh of the update timer's tick at once when another program's change arrives,
// paced by notices::RefreshPacing; the timer goes on as before and stays the fallback. The tick
// is whatever the timer's timeout runs (the board, the unread messages, an open overview): the
// refresh emits it. Its owner connects tickStarted to the timer before any other receiver and
// tickEnded after all of them, so that the pacing sees every tick whoever started it.
class ChangeNoticeRefresh : public QObject {
    Q_OBJECT
public:
    // `ready` says whether the tick's receivers have what they work on (the start-up has built
    // the board): notices before are dropped, the start-up reads everything anyway.
    ChangeNoticeRefresh(QTimer* updateTimer, std::function<bool()> ready,
                        QObject* parent = nullptr);
    ~ChangeNoticeRefresh() override;

    // How many refreshes the notices ran (tests).
    int refreshesRun() const { return refreshesRun_; }

signals:
    // A notice's refresh ran the tick; receivers that the timer alone does not ask (the unread
    // count) follow here.
    void noticeRefreshed();

public slots:
    // Connected to db::Connection::changedElsewhere.
    void noticed();
    void tickStarted();
    void tickEnded();

private:
    void waitThenRefresh(std::chrono::milliseconds wait);
    void refreshIfDue();
    std::chrono::milliseconds now() const;

    QTimer* updateTimer_;
    std::function<bool()> ready_;
    QTimer* wait_;
    std::unique_ptr<QElapsedTimer> clock_;
    notices::RefreshPacing pacing_;
    int refreshesRun_ = 0;
};

} // namespace tavorin
