#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QSize>

#include <coroutine>
#include <memory>
#include <optional>
#include <stdexcept>
#include <utility>

// Page loads that wait until the test answers them. A page image here is the text "WxH" (or
// anything else: no size); the matching size reader reads it back.
class FakePageLoader
{
public:
    struct Pending
    {
        std::coroutine_handle<> handle;
        std::optional<QByteArray> bytes;
        bool fail = false;
    };

    struct Awaiter
    {
        std::shared_ptr<Pending> pending;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { pending->handle = handle; }
        void await_resume() const noexcept {}
    };

    FakePageLoader() = default;
    FakePageLoader(const FakePageLoader &) = delete;
    FakePageLoader &operator=(const FakePageLoader &) = delete;

    // Loads still open at the end fail, so that the work waiting on them ends (its reader is
    // usually gone first) instead of staying suspended for ever.
    ~FakePageLoader()
    {
        closing = true;
        const QMap<int, std::shared_ptr<Pending>> left = std::exchange(open, {});
        for (const std::shared_ptr<Pending> &pending : left) {
            pending->fail = true;
            if (pending->handle)
                pending->handle.resume();
        }
    }

    QCoro::Task<QByteArray> load(int page)
    {
        if (closing)
            throw std::runtime_error("the loader is closing");
        auto pending = std::make_shared<Pending>();
        open.insert(page, pending);
        requested << page;
        Awaiter awaiter{pending};
        co_await awaiter;
        if (pending->fail)
            throw std::runtime_error("page could not be loaded");
        co_return *pending->bytes;
    }

    // The reader's loader over this fake.
    auto loader()
    {
        return [this](int page) { return load(page); };
    }

    bool isOpen(int page) const { return open.contains(page); }
    QList<int> openPages() const { return open.keys(); }

    void answer(int page, QByteArray bytes)
    {
        const std::shared_ptr<Pending> pending = open.take(page);
        if (!pending)
            throw std::logic_error("no open load of that page");
        pending->bytes = std::move(bytes);
        pending->handle.resume();
    }
    void answer(int page, QSize size)
    {
        answer(page, QByteArray::number(size.width()) + 'x' + QByteArray::number(size.height()));
    }
    void fail(int page)
    {
        const std::shared_ptr<Pending> pending = open.take(page);
        if (!pending)
            throw std::logic_error("no open load of that page");
        pending->fail = true;
        pending->handle.resume();
    }

    static std::optional<QSizeF> sizeOf(const QByteArray &bytes)
    {
        const QList<QByteArray> parts = bytes.split('x');
        if (parts.size() != 2)
            return std::nullopt;
        bool okWidth = false;
        bool okHeight = false;
        const QSize size(parts[0].toInt(&okWidth), parts[1].toInt(&okHeight));
        if (!okWidth || !okHeight)
            return std::nullopt;
        return QSizeF(size);
    }

    QList<int> requested;

private:
    QMap<int, std::shared_ptr<Pending>> open;
    bool closing = false;
};
