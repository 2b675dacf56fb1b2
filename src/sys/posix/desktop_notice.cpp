// The notification service's Notify call on the session bus, through GIO's GDBus. The bus is
// the one the session names (DBUS_SESSION_BUS_ADDRESS, else the user's runtime folder); GIO's
// own fallback would start a bus of its own where none runs, which a service must not do.
#include "sys/desktop_notice.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "sys/codepage.h"

namespace nox::sys {
namespace {

constexpr char kService[] = "org.freedesktop.Notifications";
constexpr char kObject[] = "/org/freedesktop/Notifications";
constexpr char kApplication[] = "noxwatch";
// The icon and desktop entry the package installs under this name.
constexpr char kIcon[] = "noxwatch";
// A notice is worth little once late; the caller's work waits no longer than this.
constexpr int kCallTimeoutMs = 3000;

struct ObjectUnref {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct ErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
struct StringFree {
  void operator()(gchar* text) const { g_free(text); }
};
struct VariantUnref {
  void operator()(GVariant* value) const { g_variant_unref(value); }
};

// The session bus's address, or empty when the session has none.
std::string SessionBusAddress() {
  const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  if (named != nullptr && *named != '\0') return named;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime == nullptr || *runtime == '\0') return {};
  const std::string socket = std::string(runtime) + "/bus";
  struct stat facts {};
  if (stat(socket.c_str(), &facts) != 0 || !S_ISSOCK(facts.st_mode)) return {};
  const std::unique_ptr<gchar, StringFree> escaped(g_dbus_address_escape_value(socket.c_str()));
  return std::string("unix:path=") + escaped.get();
}

}  // namespace

Status ShowDesktopNotice(const std::wstring& summary, const std::wstring& body) {
  const std::string address = SessionBusAddress();
  if (address.empty()) return kFalse;
  GError* raw_error = nullptr;
  const std::unique_ptr<GDBusConnection, ObjectUnref> bus(g_dbus_connection_new_for_address_sync(
      address.c_str(),
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &raw_error));
  std::unique_ptr<GError, ErrorFree> error(raw_error);
  // A named bus that cannot be reached is a session that has ended: no bus.
  if (!bus) return kFalse;

  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(kApplication));
  const std::string summary_text = WideToUtf8(summary);
  const std::string body_text = WideToUtf8(body);
  // Arguments: application, no notice to replace, icon, summary, body, no actions, hints, the
  // service's own display time.
  GVariant* arguments = g_variant_new("(susssasa{sv}i)", kApplication, 0u, kIcon, summary_text.c_str(),
                                      body_text.c_str(), nullptr, &hints, -1);
  raw_error = nullptr;
  const std::unique_ptr<GVariant, VariantUnref> reply(g_dbus_connection_call_sync(
      bus.get(), kService, kObject, kService, "Notify", arguments, G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE,
      kCallTimeoutMs, nullptr, &raw_error));
  error.reset(raw_error);
  // The call has had its answer; a close that fails leaves nothing behind but the socket, which
  // the last reference frees.
  static_cast<void>(g_dbus_connection_close_sync(bus.get(), nullptr, nullptr));
  return reply ? kOk : kFail;
}

}  // namespace nox::sys
