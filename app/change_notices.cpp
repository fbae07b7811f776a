#include "app/change_notices.h"

#include <QElapsedTimer>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace tavorin {

namespace notices {

RefreshPacing::Millis RefreshPacing::waitFrom(Millis now) const {
    if (!lastStart_)
        return Millis{0};
    return std::max(Millis{0}, *lastStart_ + gap_ - now);
}

std::optional<RefreshPacing::Millis> RefreshPacing::noticed(Millis now) {
    if (pending_)
        return std::nullopt;
    pending_ = true;
    if (running_ > 0)
        return std::nullopt;
    return waitFrom(now);
}

void RefreshPacing::started(Millis now) {
    ++running_;
    lastStart_ = now;
    pending_ = false;
}

std::optional<RefreshPacing::Millis> RefreshPacing::ended(Millis now) {
    if (running_ > 0)
        --running_;
    if (!pending_ || running_ > 0)
        return std::nullopt;
    return waitFrom(now);
}

} // namespace notices

ChangeNoticeRefresh::ChangeNoticeRefresh(QTimer* updateTimer, std::function<bool()> ready,
                                         QObject* parent)
    : QObject(parent), updateTimer_(updateTimer), ready_(std::move(ready)), wait_(new QTimer(this)),
      clock_(std::make_unique<QElapsedTimer>()) {
    setObjectName(QStringLiteral("changeNotices"));
    clock_->start();
    wait_->setSingleShot(true);
    connect(wait_, &QTimer::timeout, this, &ChangeNoticeRefresh::refreshIfDue);
}

ChangeNoticeRefresh::~ChangeNoticeRefresh() = default;

std::chrono::milliseconds ChangeNoticeRefresh::now() const {
    return std::chrono::milliseconds(clock_->elapsed());
}

void ChangeNoticeRefresh::noticed() {
    if (ready_ && !ready_())
        return;
    if (const auto wait = pacing_.noticed(now()))
        waitThenRefresh(*wait);
}

void ChangeNoticeRefresh::tickStarted() {
    pacing_.started(now());
    wait_->stop();
}

void ChangeNoticeRefresh::tickEnded() {
    if (const auto wait = pacing_.ended(now()))
        waitThenRefresh(*wait);
}

void ChangeNoticeRefresh::waitThenRefresh(std::chrono::milliseconds wait) {
    // Always through the event loop, even without a wait: the notice's socket handler and the
    // tick that just ended return first.
    wait_->start(wait);
}

void ChangeNoticeRefresh::refreshIfDue() {
    if (!updateTimer_ || !pacing_.due())
        return;
    ++refreshesRun_;
    // The timer's own signal, so that every receiver of its tick refreshes, each guarded as on a
    // tick of the timer; tickStarted and tickEnded see it like any other tick.
    QMetaObject::invokeMethod(updateTimer_, "timeout", Qt::DirectConnection);
    emit noticeRefreshed();
}

} // namespace tavorin
