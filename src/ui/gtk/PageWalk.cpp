#include "ui/gtk/PageWalk.h"

#include <sys/random.h>
#include <sys/stat.h>

#include <cmath>
#include <cstring>
#include <ctime>
#include <map>
#include <utility>

namespace brevola {

namespace {

// The script world of the reader and the name of its answer channel. Both
// exist only in that world: a page's own scripts cannot reach them.
constexpr const char* kWorldName = "brevola-page-walk";
constexpr const char* kHandlerName = "brevolaPageWalk";
constexpr const char* kInstalledKey = "brevola-page-walk-installed";

// Reads the document of a window: the frame it runs in, or a frame of the
// same origin. Runs in the walk's own script world, where the page's
// scripts cannot replace what it calls.
constexpr const char* kReadDocumentJs = R"JS(
function readDocument(win) {
    function textOrNull(value) {
        return typeof value === 'string' ? value : null;
    }
    var doc = win.document;
    var performance = win.performance;
    var navigation = null;
    try {
        navigation = performance.getEntriesByType('navigation')[0] || null;
    } catch (e) {
    }
    var links = [];
    var linkList = doc.links;
    for (var i = 0; i < linkList.length; ++i) {
        var link = linkList[i];
        // An empty href attribute is no address (the property would give
        // the document's own).
        var written = link.getAttribute('href');
        links.push(written === null || written === '' ? written : textOrNull(link.href));
    }
    var images = [];
    var imageList = doc.images;
    for (var k = 0; k < imageList.length; ++k) {
        var image = imageList[k];
        var attribute = image.getAttribute('src');
        var src = attribute === null || attribute === '' ? '' : String(image.src);
        var size = '';
        if (src !== '') {
            var entries = performance.getEntriesByName(src, 'resource');
            if (entries.length > 0)
                size = String(entries[entries.length - 1].encodedBodySize);
        }
        images.push({src: src, fileSize: size, width: image.width | 0, height: image.height | 0});
    }
    return {
        name: textOrNull(win.name),
        url: textOrNull(doc.URL),
        title: textOrNull(doc.title),
        lastModified: textOrNull(doc.lastModified),
        navigationStart: typeof performance.timeOrigin === 'number' ? performance.timeOrigin : null,
        bodySize: navigation !== null ? navigation.encodedBodySize : null,
        links: links,
        images: images
    };
}
)JS";

// Injected into every frame at its start: a frame that is asked by its
// parent (the top document) answers with its record through the channel.
// The request is taken off the event, so the frame's own scripts never see
// it; a request that does not come from the parent, or names another
// frame's position, is not answered.
constexpr const char* kFrameListenerJs = R"JS(
    if (window.top === window)
        return;
    var answered = new Set();
    window.addEventListener('message', function (event) {
        var data = event.data;
        if (data === null || typeof data !== 'object' || typeof data.brevolaPageWalk !== 'string')
            return;
        if (event.source !== window.parent)
            return;
        var index = data.index;
        if (typeof index !== 'number' || window.parent.frames[index] !== window)
            return;
        event.stopImmediatePropagation();
        var nonce = data.brevolaPageWalk;
        if (answered.has(nonce))
            return;
        answered.add(nonce);
        var record = null;
        try {
            record = readDocument(window);
        } catch (e) {
        }
        window.webkit.messageHandlers.brevolaPageWalk.postMessage(
            {nonce: nonce, index: index, record: record});
    }, true);
)JS";

// Evaluated in the top document: with more than one frame it answers their
// number and, per frame, the record of a frame it may read itself (one of
// its origin, such as a frame the page wrote into) or null for a frame it
// asked for its record; else it answers its own record.
constexpr const char* kWalkJs = R"JS(
    var count = window.frames.length;
    if (count > 1) {
        var records = [];
        for (var i = 0; i < count; ++i) {
            var frame = window.frames[i];
            var record = null;
            try {
                record = readDocument(frame);
            } catch (e) {
                record = null;
            }
            if (record === null)
                frame.postMessage({brevolaPageWalk: nonce, index: i}, '*');
            records.push(record);
        }
        return {count: count, record: null, records: records};
    }
    return {count: count, record: readDocument(window)};
)JS";

std::string FrameScript()
{
    return std::string("(function () {\n'use strict';\n") + kReadDocumentJs + kFrameListenerJs +
           "})();\n";
}

std::string WalkScript(const std::string& nonce)
{
    // The nonce is hexadecimal: safe inside a string literal.
    return std::string("(function (nonce) {\n'use strict';\n") + kReadDocumentJs + kWalkJs +
           "})('" + nonce + "');\n";
}

// 128 random bits as hexadecimal; empty when the system has none to give.
std::string NewNonce()
{
    unsigned char bytes[16];
    if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes))
        return std::string();
    static constexpr char kHex[] = "0123456789abcdef";
    std::string nonce;
    for (unsigned char byte : bytes) {
        nonce += kHex[byte >> 4];
        nonce += kHex[byte & 0x0F];
    }
    return nonce;
}

// The walks under way, by id and by nonce.
std::map<unsigned, CPageWalk*>& Walks()
{
    static std::map<unsigned, CPageWalk*> walks;
    return walks;
}

std::map<std::string, unsigned>& Nonces()
{
    static std::map<std::string, unsigned> nonces;
    return nonces;
}

unsigned g_nextWalkId = 0;

// --- Values from the page --------------------------------------------------

// A text of the page, up to its first NUL (as the document's texts end
// there for every reader that takes them as C strings).
std::optional<std::string> ToText(JSCValue* value)
{
    if (value == nullptr || !jsc_value_is_string(value))
        return std::nullopt;
    g_autofree char* text = jsc_value_to_string(value);
    if (text == nullptr)
        return std::nullopt;
    return std::string(text);
}

std::optional<std::string> TextProperty(JSCValue* object, const char* name)
{
    g_autoptr(JSCValue) value = jsc_value_object_get_property(object, name);
    return ToText(value);
}

std::optional<double> NumberProperty(JSCValue* object, const char* name)
{
    g_autoptr(JSCValue) value = jsc_value_object_get_property(object, name);
    if (value == nullptr || !jsc_value_is_number(value))
        return std::nullopt;
    const double number = jsc_value_to_double(value);
    if (!std::isfinite(number))
        return std::nullopt;
    return number;
}

// The elements of an array, or nullopt when value is none.
std::optional<std::vector<JSCValue*>> ArrayItems(JSCValue* value)
{
    if (value == nullptr || !jsc_value_is_array(value))
        return std::nullopt;
    const std::optional<double> length = NumberProperty(value, "length");
    if (!length || *length < 0)
        return std::nullopt;
    std::vector<JSCValue*> items;
    const auto count = static_cast<guint>(*length);
    items.reserve(count);
    for (guint i = 0; i < count; ++i)
        items.push_back(jsc_value_object_get_property_at_index(value, i));
    return items;
}

void UnrefItems(std::vector<JSCValue*>& items)
{
    for (JSCValue* item : items) {
        if (item != nullptr)
            g_object_unref(item);
    }
    items.clear();
}

// --- Local files -------------------------------------------------------------

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    return g_ascii_strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// The status of the local file a "file:" address names (query and
// fragment are no part of the path); nullopt for any other address, an
// address of another host or a file that cannot be found.
std::optional<struct stat> LocalFileStatus(const std::string& url)
{
    if (!StartsWithNoCase(url, "file:"))
        return std::nullopt;
    const std::string address = url.substr(0, url.find_first_of("?#"));
    g_autofree char* host = nullptr;
    g_autofree char* path = g_filename_from_uri(address.c_str(), &host, nullptr);
    if (path == nullptr || (host != nullptr && *host != '\0' && g_strcmp0(host, "localhost") != 0))
        return std::nullopt;
    struct stat status {};
    if (stat(path, &status) != 0)
        return std::nullopt;
    return status;
}

// A point in time as local time in format; empty when it cannot be shown.
std::string LocalTime(time_t when, const char* format)
{
    struct tm parts {};
    if (localtime_r(&when, &parts) == nullptr)
        return std::string();
    char text[64];
    const std::size_t length = strftime(text, sizeof text, format, &parts);
    return std::string(text, length);
}

// The dates come month first, as the document gives them; the records
// rewrite them.
constexpr const char* kDateFormat = "%m/%d/%Y";
constexpr const char* kDateTimeFormat = "%m/%d/%Y %H:%M:%S";

// Properties 3 to 6 of a document. A local file is described by the file
// system: its modification time (3 and 6), the time its status last
// changed, which is when the file was last updated in any way (4), and its
// size (5). Any other document by what it tells itself: its last-modified
// time (6, the response's Last-Modified), the date of that (3), the date it
// was loaded (4) and the bytes of its body as received (5).
void FillDatesAndSize(const std::string& url, JSCValue* record, DocumentData& document)
{
    auto& p = document.properties;
    const auto at = [](int number) { return static_cast<std::size_t>(number - 1); };
    if (StartsWithNoCase(url, "file:")) {
        const std::optional<struct stat> status = LocalFileStatus(url);
        if (!status)
            return;
        p[at(docprop::kFileModifiedDate)] = LocalTime(status->st_mtime, kDateFormat);
        p[at(docprop::kFileUpdatedDate)] = LocalTime(status->st_ctime, kDateFormat);
        p[at(docprop::kFileSize)] = std::to_string(static_cast<long long>(status->st_size));
        p[at(docprop::kLastModified)] = LocalTime(status->st_mtime, kDateTimeFormat);
        return;
    }

    if (std::optional<std::string> lastModified = TextProperty(record, "lastModified")) {
        p[at(docprop::kFileModifiedDate)] = lastModified->substr(0, 10);
        p[at(docprop::kLastModified)] = std::move(*lastModified);
    }
    if (std::optional<double> start = NumberProperty(record, "navigationStart"))
        p[at(docprop::kFileUpdatedDate)] =
            LocalTime(static_cast<time_t>(std::floor(*start / 1000.0)), kDateFormat);
    if (std::optional<double> size = NumberProperty(record, "bodySize")) {
        if (*size >= 0)
            p[at(docprop::kFileSize)] = std::to_string(static_cast<long long>(*size));
    } else if (!StartsWithNoCase(url, "http:") && !StartsWithNoCase(url, "https:")) {
        // A document that was not received (about:blank, an inline frame
        // written by its parent) has no bytes of its own.
        p[at(docprop::kFileSize)].emplace(1, '0');
    }
}

std::vector<ImageData> ReadImages(std::vector<JSCValue*>& items)
{
    std::vector<ImageData> images;
    images.reserve(items.size());
    for (JSCValue* item : items) {
        ImageData& image = images.emplace_back();
        if (item == nullptr || !jsc_value_is_object(item))
            continue;
        image.src = TextProperty(item, "src").value_or(std::string());
        image.fileSize = TextProperty(item, "fileSize").value_or(std::string());
        // An image of a local file: the file's size.
        if (StartsWithNoCase(image.src, "file:")) {
            const std::optional<struct stat> status = LocalFileStatus(image.src);
            image.fileSize =
                status ? std::to_string(static_cast<long long>(status->st_size)) : std::string();
        }
        const std::optional<double> width = NumberProperty(item, "width");
        const std::optional<double> height = NumberProperty(item, "height");
        image.width = width ? static_cast<int>(*width) : 0;
        image.height = height ? static_cast<int>(*height) : 0;
    }
    return images;
}

// A frame's window from the record its reader answered; a record that is
// none leaves the window without name and document.
WindowData WindowFromRecord(JSCValue* record)
{
    WindowData window;
    if (record == nullptr || !jsc_value_is_object(record))
        return window;
    window.name = TextProperty(record, "name");

    DocumentData document;
    auto& p = document.properties;
    const std::optional<std::string> url = TextProperty(record, "url");
    p[docprop::kUrl - 1] = url;
    p[docprop::kTitle - 1] = TextProperty(record, "title");
    if (url)
        FillDatesAndSize(*url, record, document);

    g_autoptr(JSCValue) linkArray = jsc_value_object_get_property(record, "links");
    if (std::optional<std::vector<JSCValue*>> items = ArrayItems(linkArray)) {
        std::vector<std::optional<std::string>> links;
        links.reserve(items->size());
        for (JSCValue* item : *items)
            links.push_back(ToText(item));
        document.links = std::move(links);
        UnrefItems(*items);
    }
    g_autoptr(JSCValue) imageArray = jsc_value_object_get_property(record, "images");
    if (std::optional<std::vector<JSCValue*>> items = ArrayItems(imageArray)) {
        document.images = ReadImages(*items);
        UnrefItems(*items);
    }
    window.document = std::move(document);
    return window;
}

}  // namespace

// --- The walk ----------------------------------------------------------------

void InstallPageWalkScript(WebKitUserContentManager* manager)
{
    if (manager == nullptr || g_object_get_data(G_OBJECT(manager), kInstalledKey) != nullptr)
        return;
    g_object_set_data(G_OBJECT(manager), kInstalledKey, GINT_TO_POINTER(1));
    const std::string signal = std::string("script-message-received::") + kHandlerName;
    g_signal_connect(manager, signal.c_str(), G_CALLBACK(&CPageWalk::OnScriptMessage), nullptr);
    webkit_user_content_manager_register_script_message_handler_in_world(manager, kHandlerName,
                                                                         kWorldName);
    const std::string source = FrameScript();
    WebKitUserScript* script = webkit_user_script_new_for_world(
        source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kWorldName, nullptr, nullptr);
    webkit_user_content_manager_add_script(manager, script);
    webkit_user_script_unref(script);
}

CPageWalk::CPageWalk(WebKitWebView* view, Done done)
    : m_id(++g_nextWalkId),
      m_strNonce(NewNonce()),
      m_done(std::move(done)),
      m_cancellable(g_cancellable_new())
{
    Walks()[m_id] = this;
    gpointer id = GUINT_TO_POINTER(m_id);
    if (view == nullptr || m_strNonce.empty()) {
        // Reported from the main loop like every other end.
        m_timer = g_idle_add(&CPageWalk::OnTimeout, id);
        return;
    }
    Nonces()[m_strNonce] = m_id;
    m_timer = g_timeout_add(kPageWalkTimeoutMs, &CPageWalk::OnTimeout, id);
    const std::string script = WalkScript(m_strNonce);
    webkit_web_view_evaluate_javascript(view, script.c_str(), static_cast<gssize>(script.size()),
                                        kWorldName, nullptr, m_cancellable, &CPageWalk::OnEvaluated,
                                        id);
}

CPageWalk::~CPageWalk()
{
    Walks().erase(m_id);
    Nonces().erase(m_strNonce);
    if (m_timer != 0)
        g_source_remove(m_timer);
    g_cancellable_cancel(m_cancellable);
    g_object_unref(m_cancellable);
}

CPageWalk* CPageWalk::Find(unsigned id)
{
    auto it = Walks().find(id);
    return it != Walks().end() ? it->second : nullptr;
}

void CPageWalk::OnEvaluated(GObject* source, GAsyncResult* result, gpointer id)
{
    g_autoptr(GError) error = nullptr;
    g_autoptr(JSCValue) value =
        webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    CPageWalk* walk = Find(GPOINTER_TO_UINT(id));
    if (walk == nullptr || walk->m_bFinished)
        return;
    if (value == nullptr || !jsc_value_is_object(value)) {
        walk->Finish(std::nullopt);
        return;
    }
    walk->OnTopAnswer(value);
}

gboolean CPageWalk::OnTimeout(gpointer id)
{
    if (CPageWalk* walk = Find(GPOINTER_TO_UINT(id))) {
        walk->m_timer = 0;
        walk->Finish(std::nullopt);
    }
    return G_SOURCE_REMOVE;
}

void CPageWalk::OnScriptMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer)
{
    JSCValue* message = webkit_javascript_result_get_js_value(result);
    if (message == nullptr || !jsc_value_is_object(message))
        return;
    const std::optional<std::string> nonce = TextProperty(message, "nonce");
    if (!nonce)
        return;
    auto it = Nonces().find(*nonce);
    if (it == Nonces().end())
        return;
    CPageWalk* walk = Find(it->second);
    const std::optional<double> index = NumberProperty(message, "index");
    if (walk == nullptr || walk->m_bFinished || !index)
        return;
    g_autoptr(JSCValue) record = jsc_value_object_get_property(message, "record");
    walk->OnFrameAnswer(*index, record);
}

void CPageWalk::OnTopAnswer(JSCValue* value)
{
    const std::optional<double> count = NumberProperty(value, "count");
    if (!count || *count < 0 || *count != std::floor(*count)) {
        Finish(std::nullopt);
        return;
    }
    const auto frames = static_cast<std::size_t>(*count);
    if (frames <= 1) {
        // The page describes itself; the frames collection only counts.
        g_autoptr(JSCValue) record = jsc_value_object_get_property(value, "record");
        if (record == nullptr || !jsc_value_is_object(record)) {
            Finish(std::nullopt);
            return;
        }
        WindowData top = WindowFromRecord(record);
        if (!top.document) {
            Finish(std::nullopt);
            return;
        }
        PageData page;
        page.document = std::move(*top.document);
        page.windowName = std::move(top.name);
        page.frames = std::vector<std::optional<WindowData>>(frames);
        Finish(std::move(page));
        return;
    }
    m_frameCount = frames;
    m_frames.assign(frames, std::nullopt);
    // The frames the top document read itself.
    g_autoptr(JSCValue) records = jsc_value_object_get_property(value, "records");
    if (std::optional<std::vector<JSCValue*>> items = ArrayItems(records)) {
        for (std::size_t i = 0; i < items->size() && i < frames; ++i) {
            if (jsc_value_is_object((*items)[i]))
                m_frames[i] = WindowFromRecord((*items)[i]);
        }
        UnrefItems(*items);
    }
    for (auto& [index, window] : m_early) {
        if (index < frames && !m_frames[index])
            m_frames[index] = std::move(window);
    }
    m_early.clear();
    CompleteFrames();
}

void CPageWalk::OnFrameAnswer(double index, JSCValue* record)
{
    if (index < 0 || index != std::floor(index))
        return;
    const auto position = static_cast<std::size_t>(index);
    if (!m_frameCount) {
        // Before the top document's answer: kept until the number of
        // frames is known (answers for positions past it are dropped then).
        m_early.emplace_back(position, WindowFromRecord(record));
        return;
    }
    // An unknown position, or a second answer for one: not ours.
    if (position >= *m_frameCount || m_frames[position])
        return;
    m_frames[position] = WindowFromRecord(record);
    CompleteFrames();
}

void CPageWalk::CompleteFrames()
{
    for (const std::optional<WindowData>& frame : m_frames) {
        if (!frame)
            return;
    }
    PageData page;
    page.frames = std::move(m_frames);
    Finish(std::move(page));
}

void CPageWalk::Finish(std::optional<PageData> page)
{
    if (m_bFinished)
        return;
    m_bFinished = true;
    Nonces().erase(m_strNonce);
    if (m_timer != 0) {
        g_source_remove(m_timer);
        m_timer = 0;
    }
    g_cancellable_cancel(m_cancellable);
    // Last: the callback may destroy this walk.
    Done done = std::move(m_done);
    m_done = nullptr;
    if (done)
        done(std::move(page));
}

}  // namespace brevola
