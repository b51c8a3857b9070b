#include "pagefetcher.h"

#include "pagedecoder.h"

#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>
#include <utility>

using namespace Qt::StringLiterals;

namespace quorix {

namespace {

const QString AboutBlank = u"about:blank"_s;

// Some registry pages turn away clients that do not look like a browser.
const QByteArray UserAgent =
    "Mozilla/5.0 (X11; Linux x86_64; rv:115.0) Gecko/20100101 Firefox/115.0"_ba;
const QByteArray Accept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"_ba;

QString secondsText(std::chrono::milliseconds duration) {
    const double seconds = duration.count() / 1000.0;
    return seconds == 1.0 ? u"1 second"_s : u"%1 seconds"_s.arg(seconds);
}

} // namespace

PageFetcher::PageFetcher(QObject *parent)
    : BrowserControl(parent)
    , m_network(new QNetworkAccessManager(this)) {
    // On Linux Qt asks libproxy, which reads http_proxy, https_proxy and no_proxy (either
    // case) again for every request. Its no_proxy takes host names and ".domain" suffixes but
    // not "*", and 127.0.0.1 is proxied unless listed there.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    m_deadlineTimer.setSingleShot(true);
    connect(&m_deadlineTimer, &QTimer::timeout, this, &PageFetcher::deadlinePassed);
}

PageFetcher::~PageFetcher() {
    stopLoad();
}

void PageFetcher::Navigate(const QString &address) {
    ++m_navigation;
    stopLoad();
    m_location = address;
    m_markup.clear();
    m_failure.reset();

    if (address.compare(AboutBlank, Qt::CaseInsensitive) == 0) {
        m_location = AboutBlank;
        completeLater();
        return;
    }
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != "http"_L1 && url.scheme() != "https"_L1)) {
        m_failure = Failure{QNetworkReply::ProtocolUnknownError,
                            u"\"%1\" is not a web address."_s.arg(address)};
        completeLater();
        return;
    }

    QNetworkRequest request(url);
    request.setRawHeader("User-Agent"_ba, UserAgent);
    request.setRawHeader("Accept"_ba, Accept);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    m_reply = m_network->get(request);
    connect(m_reply, &QNetworkReply::finished, this, &PageFetcher::loadFinished);
    // Qt's transfer timeout restarts with every byte, so a server dripping its page slowly
    // would never trip it; one timer over the whole fetch covers that and plain silence.
    m_deadlineTimer.start(m_deadline);
}

QString PageFetcher::LocationURL() const {
    return m_location;
}

QString PageFetcher::innerhtml() const {
    if (m_failure)
        throw *m_failure;
    return m_markup;
}

void PageFetcher::setDeadline(std::chrono::milliseconds deadline) {
    m_deadline = deadline;
}

void PageFetcher::loadFinished() {
    QNetworkReply *reply = std::exchange(m_reply, nullptr);
    m_deadlineTimer.stop();
    reply->deleteLater();

    const QString host = reply->url().host();
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status >= 400) {
        const QString reason = QString::fromLatin1(
            reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray());
        fail({status, u"The server %1 answered %2 %3"_s.arg(host).arg(status).arg(reason)});
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        fail({reply->error(),
              u"Loading the page from %1 failed: %2"_s.arg(host, reply->errorString())});
        return;
    }
    m_location = reply->url().toString();
    m_markup = decodePage(reply->readAll(), reply->rawHeader("Content-Type"_ba));
    emit DownloadComplete();
}

void PageFetcher::deadlinePassed() {
    const QString host = m_reply->url().host();
    stopLoad();
    fail({QNetworkReply::TimeoutError,
          u"The server %1 did not answer within %2."_s.arg(
              host, secondsText(m_deadlineTimer.intervalAsDuration()))});
}

void PageFetcher::stopLoad() {
    m_deadlineTimer.stop();
    if (QNetworkReply *reply = std::exchange(m_reply, nullptr)) {
        reply->disconnect(this);
        reply->abort();
        reply->deleteLater();
    }
}

void PageFetcher::fail(Failure failure) {
    m_failure = std::move(failure);
    emit DownloadComplete();
}

void PageFetcher::completeLater() {
    QTimer::singleShot(0, this, [this, navigation = m_navigation] {
        if (navigation == m_navigation)
            emit DownloadComplete();
    });
}

} // namespace quorix
