#pragma once

#include "browsercontrol.h"
#include "failure.h"

#include <QStringList>

// Stands in for the browser control: keeps the addresses it is sent to and raises completions
// with any address and page; one of its members can be made to fail.
class BrowserDouble final : public quorix::BrowserControl {
public:
    enum class Member { None, Navigate, LocationURL, innerhtml };

    static constexpr qint32 FailureNumber = 77;
    static constexpr QLatin1StringView FailureDescription{"the control broke"};

    void Navigate(const QString &address) override {
        failIf(Member::Navigate);
        navigations.append(address);
    }
    QString LocationURL() const override {
        failIf(Member::LocationURL);
        return m_location;
    }
    QString innerhtml() const override {
        failIf(Member::innerhtml);
        ++m_pageReads;
        return m_page;
    }

    // Raises DownloadComplete now, as if a load had ended at the location with the page.
    void complete(const QString &location, const QString &page = {}) {
        m_location = location;
        m_page = page;
        emit DownloadComplete();
    }
    void failIn(Member member) { m_failing = member; }
    int pageReads() const { return m_pageReads; }

    QStringList navigations;

private:
    void failIf(Member member) const {
        if (member == m_failing)
            throw quorix::Failure{FailureNumber, FailureDescription};
    }

    Member m_failing = Member::None;
    QString m_location;
    QString m_page;
    mutable int m_pageReads = 0;
};
