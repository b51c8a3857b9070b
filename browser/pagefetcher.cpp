#include "pagefetcher.h"

#include "hugepages.h"
#include "loadfailure.h"
#include "pacer.h"
#include "pagedecoder.h"
#include "systemproxy.h"

#include <QAuthenticator>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>
#include <algorithm>
#include <utility>

using namespace Qt::StringLiterals;

namespace quorix {

namespace {

const QString AboutBlank = u"about:blank"_s;

// Some registry pages turn away clients that do not look like a browser.
const QByteArray UserAgent =
    "Mozilla/5.0 (X11; Linux x86_64; rv:115.0) Gecko/20100101 Firefox/115.0"_ba;
const QByteArray Accept = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"_ba;

} // namespace

PageFetcher::PageFetcher(QObject *parent)
    : BrowserControl(parent) {
    // On Linux Qt asks libproxy, which reads http_proxy, https_proxy and no_proxy (either
    // case) again for every request. Its no_proxy takes host names and ".domain" suffixes but
    // not "*", and 127.0.0.1 is proxied unless listed there.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    m_deadlineTimer.setSingleShot(true);
    connect(&m_deadlineTimer, &QTimer::timeout, this, &PageFetcher::deadlinePassed);
    connect(&m_decodeTimer, &QTimer::timeout, this, &PageFetcher::decodeSlices);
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
    // As a browser's address bar takes it: a blank, or another character not allowed in a web
    // address, goes on the wire percent-encoded.
    const QUrl url(address, QUrl::TolerantMode);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != "http"_L1 && url.scheme() != "https"_L1)) {
        m_failure = loadfailure::notAWebAddress(address);
        completeLater();
        return;
    }

    QNetworkRequest request(url);
    request.setRawHeader("User-Agent"_ba, UserAgent);
    request.setRawHeader("Accept"_ba, Accept);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setMaximumRedirectsAllowed(MaxRedirects);
    // HTTP/1.1 only, even where a server offers h2: Qt's HTTP/2 takes a page in as fast as the
    // server sends it, whatever the read buffer's size (send), so the page limit would come too
    // late. Offering nothing but http/1.1 through ALPN keeps a server from choosing h2 anyway.
    request.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    QSslConfiguration tls = request.sslConfiguration();
    tls.setAllowedNextProtocols({QSslConfiguration::NextProtocolHttp1_1});
    request.setSslConfiguration(tls);
    m_signIn.startNavigation();
    send(request);
    // Qt's transfer timeout restarts with every byte, so a server dripping its page slowly
    // would never trip it; one timer over the whole fetch covers that and plain silence.
    m_loadDeadline = m_deadline;
    m_deadlineTimer.start(m_loadDeadline);
}

// Made for the first page from the network: the window, which shows about:blank, does not wait
// for what only a lookup needs.
QNetworkAccessManager &PageFetcher::network() {
    if (!m_network) {
        m_network = new QNetworkAccessManager(this);
        // Direct: Qt's network thread waits for the authenticator to be filled in.
        connect(m_network, &QNetworkAccessManager::proxyAuthenticationRequired, this,
                &PageFetcher::proxyWantsCredentials, Qt::DirectConnection);
    }
    return *m_network;
}

void PageFetcher::send(const QNetworkRequest &request) {
    // Qt keeps the credentials given to a proxy and hands them, unasked, to any later challenge
    // of that proxy, whatever its realm or scheme; the sign-in decides that alone.
    network().clearAccessCache();
    m_answered = false;
    m_sends = 0;
    m_sendsOfOurs = 1;
    m_sendsOfQt = 0;
    m_body.clear();
    m_reply = network().get(request);
    // Qt's network thread reads no further ahead of this one than this, so a fast server
    // cannot pile up the page, or more than the page limit, in Qt's buffers. The pieces it
    // hands over stay small enough for the heap to reuse (tuneAllocator).
    m_reply->setReadBufferSize(ReadBufferBytes);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &PageFetcher::headersArrived);
    connect(m_reply, &QNetworkReply::readyRead, this, &PageFetcher::bodyArrived);
    connect(m_reply, &QNetworkReply::requestSent, this, &PageFetcher::requestSent);
    connect(m_reply, &QNetworkReply::redirected, this, [this] {
        m_answered = false;
        ++m_sendsOfOurs;
        m_signIn.proxyLetThrough();
    });
    connect(m_reply, &QNetworkReply::sslErrors, this,
            [this](const QList<QSslError> &errors) { m_certificateErrors = errors; });
    connect(m_reply, &QNetworkReply::finished, this, &PageFetcher::loadFinished);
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

void PageFetcher::setProxyCredentialsAsker(ProxyCredentialsAsker *asker) {
    m_signIn.setAsker(asker);
}

void PageFetcher::proxyWantsCredentials(const QNetworkProxy &proxy, QAuthenticator *authenticator) {
    if (!m_reply)
        return;
    m_challenger = proxy;
    // The time the user takes to answer is not the network's; a resend has only what is left.
    const bool timing = m_deadlineTimer.isActive();
    const std::chrono::milliseconds left = m_deadlineTimer.remainingTimeAsDuration();
    m_deadlineTimer.stop();
    const ProxyAnswer answer = m_signIn.answer(proxy, *authenticator);
    if (answer == ProxyAnswer::NotTheProxy) {
        // Stopped now: Qt's answer to the challenge (the system's sign-in, for NTLM) waits for
        // its thread's next event, which the abort comes before.
        const QUrl address = m_reply->url();
        stopLoad();
        failLater(loadfailure::notTheProxy(address));
        return;
    }
    m_sendsOfOurs += answer == ProxyAnswer::Given;
    if (m_reply && timing)
        m_deadlineTimer.start(left);
}

void PageFetcher::requestSent() {
    if (++m_sends - m_sendsOfOurs <= m_sendsOfQt)
        return;
    ++m_sendsOfQt;
    const ProxyAnswer answer = m_signIn.resentByQt();
    if (answer == ProxyAnswer::RefusedTooOften || answer == ProxyAnswer::AskedTooOften)
        failLater(loadfailure::signInFailed(*m_challenger, answer));
}

void PageFetcher::headersArrived() {
    m_answered = true;
    const int status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 407)
        m_signIn.proxyLetThrough();
    if (status >= 300 && status < 400)
        return; // a redirect's own length says nothing about the page
    // A compressed page's declared length is the packed one; its bytes are counted unpacked.
    if (!m_reply->rawHeader("Content-Encoding"_ba).isEmpty())
        return;
    bool declared = false;
    const qint64 length =
        m_reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(&declared);
    if (declared && length > MaxPageBytes)
        pageTooLarge();
    else if (declared)
        reserveInHugePages(m_body, length);
}

void PageFetcher::bodyArrived() {
    // Qt hands over the bytes already unpacked.
    const qint64 available = m_reply->bytesAvailable();
    const qsizetype size = m_body.size();
    if (size + available > MaxPageBytes) {
        pageTooLarge();
        return;
    }
    // Read in place: the body has room when the length was declared, and otherwise grows in
    // steps of its own size.
    m_body.resize(size + available);
    m_body.truncate(size + std::max<qint64>(0, m_reply->read(m_body.data() + size, available)));
}

void PageFetcher::loadFinished() {
    QNetworkReply *reply = std::exchange(m_reply, nullptr);
    reply->deleteLater();
    if (reply->error() == QNetworkReply::ProxyAuthenticationRequiredError &&
        m_signIn.retryAfterSystemSignIn()) {
        send(reply->request());
        return;
    }
    m_deadlineTimer.stop();

    // The proxy is looked up for a failure only: the system's settings are read afresh each time.
    const loadfailure::Outcome outcome{
        .address = reply->url(),
        .error = reply->error(),
        .errorText = reply->errorString(),
        .status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(),
        .reason = reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toByteArray(),
        .packed = !reply->rawHeader("Content-Encoding"_ba).isEmpty(),
        .certificateErrors = m_certificateErrors,
        .proxy =
            reply->error() != QNetworkReply::NoError ? systemProxyFor(reply->url()) : std::nullopt,
        .signIn = m_signIn.lastAnswer(),
    };
    if (std::optional<Failure> failure = loadfailure::of(outcome)) {
        failLater(std::move(*failure));
        return;
    }
    m_location = reply->url().toString();
    // A long page is decoded for a yield interval per pass of the event loop, so the window
    // stays live.
    m_decoder = std::make_unique<PageDecoder>(std::exchange(m_body, {}),
                                              reply->rawHeader("Content-Type"_ba));
    m_decodeTimer.start(0);
}

void PageFetcher::decodeSlices() {
    const QDeadlineTimer pass(DefaultYieldInterval);
    while (!m_decoder->decodeSlice()) {
        if (pass.hasExpired())
            return; // the timer comes back once the events waiting are handled
    }
    m_decodeTimer.stop();
    m_markup = m_decoder->takeText();
    m_decoder.reset();
    emit DownloadComplete();
}

void PageFetcher::deadlinePassed() {
    const QUrl address = m_reply->url();
    stopLoad();
    fail(loadfailure::deadlinePassed(address, m_answered ? std::nullopt : systemProxyFor(address),
                                     m_answered, m_loadDeadline));
}

void PageFetcher::pageTooLarge() {
    failLater(loadfailure::pageTooLarge(m_reply->url(), MaxPageBytes));
}

void PageFetcher::stopLoad() {
    m_deadlineTimer.stop();
    m_decodeTimer.stop();
    m_decoder.reset();
    m_body.clear();
    m_certificateErrors.clear();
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

// Called from the reply's own signals, where Qt goes on with the reply once the slot returns:
// the reply must outlive that, and DownloadComplete's handler may run a loop of its own (a
// message box), in which Qt from 6.7 on deletes what was deleted later before it started.
void PageFetcher::failLater(Failure failure) {
    if (m_reply)
        m_reply->disconnect(this);
    m_deadlineTimer.stop();
    QTimer::singleShot(0, this, [this, navigation = m_navigation, failure = std::move(failure)] {
        if (navigation != m_navigation)
            return;
        stopLoad();
        fail(failure);
    });
}

void PageFetcher::completeLater() {
    QTimer::singleShot(0, this, [this, navigation = m_navigation] {
        if (navigation == m_navigation)
            emit DownloadComplete();
    });
}

} // namespace quorix
