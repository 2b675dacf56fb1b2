// The WebKitGTK wiring of the page: the res:/// scheme over the HTML resources, the user
// scripts that report clicks and finished documents from a script world of their own (which
// the page's scripts, and those of any frame, cannot reach), and the policies that keep the
// window on the page.
#include "ui/gtk/page_view.h"

#include <webkit2/webkit2.h>

#include <cstring>
#include <string_view>

#include "sys/codepage.h"
#include "sys/resources.h"
#include "ui/page_language.h"

namespace nox::ui {
namespace {

constexpr int kHtmlResourceType = 23;
constexpr const char* kScriptWorld = "noxwatch";
constexpr const char* kClickHandler = "click";
constexpr const char* kReadyHandler = "ready";

// In the page's top document only, as the program listens to that document's clicks: the
// element clicked, its id and its two parameter attributes (null when not a string).
constexpr const char* kClickScript = R"(
(function () {
  if (location.protocol !== 'res:') return;
  document.addEventListener('click', function (event) {
    var element = event.target;
    if (!element || element.nodeType !== 1 || !element.id) return;
    function attribute(name) {
      var value = element.getAttribute(name);
      return typeof value === 'string' ? value : null;
    }
    window.webkit.messageHandlers.click.postMessage(
        {id: element.id, zparam1: attribute('zparam1'), zparam2: attribute('zparam2')});
  }, false);
})();
)";

// Every document that finishes loading, the page's frames included.
constexpr const char* kReadyScript = R"(
window.addEventListener('load', function () { window.webkit.messageHandlers.ready.postMessage(''); }, false);
)";

// Runs in the page's own script world with its three arguments as values.
constexpr const char* kNotifyBody = R"(
var body = document.body;
var name = body ? body.getAttribute('zcore') : null;
if (typeof name !== 'string' || !name || typeof window[name] !== 'function') return false;
window[name](sub, value, extra);
return true;
)";

const char* ContentType(std::string_view name) {
  static constexpr struct {
    std::string_view extension;
    const char* type;
  } kTypes[] = {
      {".htm", "text/html"}, {".html", "text/html"}, {".js", "text/javascript"}, {".css", "text/css"},
      {".jpg", "image/jpeg"}, {".gif", "image/gif"},  {".png", "image/png"},
  };
  for (const auto& entry : kTypes) {
    if (name.size() >= entry.extension.size() &&
        g_ascii_strcasecmp(name.substr(name.size() - entry.extension.size()).data(), entry.extension.data()) == 0) {
      return entry.type;
    }
  }
  return "application/octet-stream";
}

// res:///name serves the HTML resource "NAME" of the program.
void ServeResource(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  std::string name = path != nullptr ? path : "";
  while (!name.empty() && name.front() == '/') name.erase(0, 1);
  const std::span<const std::uint8_t> bytes =
      name.empty() || name.find('/') != std::string::npos
          ? std::span<const std::uint8_t>()
          : sys::FindResourceBytes(sys::NumberedResourceType(kHtmlResourceType), sys::Utf8ToWide(name).c_str());
  if (bytes.empty()) {
    GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such page file");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // The resource lives as long as the program; the stream only borrows it.
  GInputStream* stream = g_memory_input_stream_new_from_data(bytes.data(), static_cast<gssize>(bytes.size()), nullptr);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(bytes.size()), ContentType(name));
  g_object_unref(stream);
}

std::optional<std::wstring> StringProperty(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::optional<std::wstring> result;
  if (value != nullptr && jsc_value_is_string(value)) {
    char* text = jsc_value_to_string(value);
    result = sys::Utf8ToWide(text);
    g_free(text);
  }
  if (value != nullptr) g_object_unref(value);
  return result;
}

void OnClickMessage(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer data) {
  JSCValue* message = webkit_javascript_result_get_js_value(result);
  if (!jsc_value_is_object(message)) return;
  const std::optional<std::wstring> id = StringProperty(message, "id");
  if (!id || id->empty()) return;
  static_cast<PageEvents*>(data)->OnPageClick(*id, StringProperty(message, "zparam1"), StringProperty(message, "zparam2"));
}

void OnReadyMessage(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer data) {
  static_cast<PageEvents*>(data)->OnDocumentComplete();
}

bool IsPageAddress(const char* uri) { return uri != nullptr && g_str_has_prefix(uri, "res:"); }

// The window stays on the page: a link to the web that the user follows opens in the user's
// browser; the page and its frames may load the page's own files, empty documents and the
// addresses the page points its frames at; nothing else, and nothing is downloaded.
gboolean DecidePolicy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer) {
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    if (webkit_response_policy_decision_is_mime_type_supported(WEBKIT_RESPONSE_POLICY_DECISION(decision))) return FALSE;
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  const bool web = uri != nullptr && (g_str_has_prefix(uri, "http://") || g_str_has_prefix(uri, "https://"));
  const bool followed = webkit_navigation_action_is_user_gesture(action);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      (IsPageAddress(uri) || g_strcmp0(uri, "about:blank") == 0 || (web && !followed))) {
    return FALSE;
  }
  if (web && followed) {
    GtkWidget* window = gtk_widget_get_toplevel(GTK_WIDGET(view));
    gtk_show_uri_on_window(GTK_IS_WINDOW(window) ? GTK_WINDOW(window) : nullptr, uri, GDK_CURRENT_TIME, nullptr);
  }
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

gboolean NoContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*, gpointer) { return TRUE; }

void CancelDownload(WebKitWebContext*, WebKitDownload* download, gpointer) { webkit_download_cancel(download); }

GVariant* StringArgument(const std::wstring& text) {
  return g_variant_new_string(sys::WideToUtf8(text).c_str());
}

}  // namespace

PageView::PageView(PageEvents& events) : events_(events) {
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  webkit_web_context_register_uri_scheme(context, "res", ServeResource, nullptr, nullptr);
  webkit_security_manager_register_uri_scheme_as_local(webkit_web_context_get_security_manager(context), "res");
  g_signal_connect(context, "download-started", G_CALLBACK(CancelDownload), nullptr);

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::click", G_CALLBACK(OnClickMessage), &events_);
  g_signal_connect(content, "script-message-received::ready", G_CALLBACK(OnReadyMessage), &events_);
  webkit_user_content_manager_register_script_message_handler_in_world(content, kClickHandler, kScriptWorld);
  webkit_user_content_manager_register_script_message_handler_in_world(content, kReadyHandler, kScriptWorld);
  WebKitUserScript* click = webkit_user_script_new_for_world(kClickScript, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kScriptWorld,
                                                             nullptr, nullptr);
  WebKitUserScript* ready = webkit_user_script_new_for_world(kReadyScript, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                                                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kScriptWorld,
                                                             nullptr, nullptr);
  webkit_user_content_manager_add_script(content, click);
  webkit_user_content_manager_add_script(content, ready);
  webkit_user_script_unref(click);
  webkit_user_script_unref(ready);

  view_ = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  g_object_unref(content);
  g_object_unref(context);
  g_object_ref_sink(view_);
  WebKitSettings* settings = webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view_));
  webkit_settings_set_enable_developer_extras(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(DecidePolicy), nullptr);
  g_signal_connect(view_, "context-menu", G_CALLBACK(NoContextMenu), nullptr);
  // Nothing dropped onto the window is opened.
  gtk_drag_dest_unset(view_);
}

PageView::~PageView() { g_object_unref(view_); }

GtkWidget* PageView::widget() const { return view_; }

std::string PageView::PageAddress(sys::Language language) {
  return std::string("res:///main.htm") + PageLanguageFragment(language);
}

void PageView::Navigate(const char* address) { webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view_), address); }

void PageView::NotifyPage(const std::wstring& sub, const std::wstring& function, const std::wstring& param) {
  GVariantBuilder arguments;
  g_variant_builder_init(&arguments, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&arguments, "{sv}", "sub", StringArgument(sub));
  g_variant_builder_add(&arguments, "{sv}", "value", StringArgument(function));
  g_variant_builder_add(&arguments, "{sv}", "extra", StringArgument(param));
  // The result is not needed; a page without the function or a script error is no failure here.
  webkit_web_view_call_async_javascript_function(WEBKIT_WEB_VIEW(view_), kNotifyBody, -1, g_variant_builder_end(&arguments),
                                                 nullptr, nullptr, nullptr, nullptr, nullptr);
}

}  // namespace nox::ui
