// Asks NetworkManager over the system bus how a connection gets its IPv4 address. Only
// needed while a managed interface still waits for its lease: until then nothing on
// disk that an ordinary user may read tells "auto" from "manual".
#include <dbus/dbus.h>

#include <cstring>
#include <memory>

#include "platform/posix/linux_net.h"

namespace quillex::platform::linuxnet {

namespace {

constexpr const char* Service = "org.freedesktop.NetworkManager";
// The limit holds for each call. QueryNmIpv4Method makes two in turn, so a silent daemon can hold
// the caller for about 500 ms.
constexpr int CallTimeoutMs = 250;  // the window waits for this; the daemon answers in far less

// libdbus wants a private connection closed before its last reference goes; unref alone is not
// enough.
struct ConnectionCloser {
  void operator()(DBusConnection* connection) const {
    dbus_connection_close(connection);
    dbus_connection_unref(connection);
  }
};
struct MessageUnref {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Connection = std::unique_ptr<DBusConnection, ConnectionCloser>;
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// Takes over `request` and frees it on return. A null request, from a failed allocation, gives
// null, so callers may pass a new message unchecked. A timeout and an error reply also end as
// null, and the error text is dropped.
Message Call(DBusConnection* bus, Message request) {
  if (!request) return nullptr;
  DBusError error;
  dbus_error_init(&error);
  Message reply(dbus_connection_send_with_reply_and_block(bus, request.get(), CallTimeoutMs, &error));
  dbus_error_free(&error);
  return reply;
}

// Within a{sv}: the string value of `key`, if it is one.
std::optional<std::string> StringEntry(DBusMessageIter* dict, const char* key) {
  // Past the last entry the type becomes DBUS_TYPE_INVALID, which ends the loop; an empty
  // dictionary ends it at once.
  while (dbus_message_iter_get_arg_type(dict) == DBUS_TYPE_DICT_ENTRY) {
    DBusMessageIter entry;
    dbus_message_iter_recurse(dict, &entry);
    const char* name = nullptr;
    dbus_message_iter_get_basic(&entry, &name);
    // The key comes first in an entry, so the step to the next element lands on its variant value.
    if (name != nullptr && std::strcmp(name, key) == 0 && dbus_message_iter_next(&entry)) {
      DBusMessageIter variant;
      dbus_message_iter_recurse(&entry, &variant);
      if (dbus_message_iter_get_arg_type(&variant) != DBUS_TYPE_STRING) return std::nullopt;
      const char* value = nullptr;
      dbus_message_iter_get_basic(&variant, &value);
      // `value` points into the message, so it is copied before the caller frees the reply.
      return value != nullptr ? std::optional<std::string>(value) : std::nullopt;
    }
    dbus_message_iter_next(dict);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> QueryNmIpv4Method(const std::string& uuid) {
  DBusError error;
  dbus_error_init(&error);
  // A private connection is ours to close; one from dbus_bus_get is shared and must not be closed.
  Connection bus(dbus_bus_get_private(DBUS_BUS_SYSTEM, &error));
  dbus_error_free(&error);
  if (!bus) return std::nullopt;
  // By default libdbus ends the whole process when a bus connection is lost.
  dbus_connection_set_exit_on_disconnect(bus.get(), FALSE);

  Message byUuid(dbus_message_new_method_call(Service, "/org/freedesktop/NetworkManager/Settings",
                                              "org.freedesktop.NetworkManager.Settings", "GetConnectionByUuid"));
  if (!byUuid) return std::nullopt;
  const char* uuidText = uuid.c_str();
  dbus_message_append_args(byUuid.get(), DBUS_TYPE_STRING, &uuidText, DBUS_TYPE_INVALID);
  Message pathReply = Call(bus.get(), std::move(byUuid));
  if (!pathReply) return std::nullopt;
  // Will point into `pathReply`, which must therefore outlive the building of the second request.
  const char* path = nullptr;
  dbus_error_init(&error);
  const bool gotPath =
      dbus_message_get_args(pathReply.get(), &error, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID) != 0;
  dbus_error_free(&error);
  if (!gotPath || path == nullptr) return std::nullopt;

  Message settingsReply = Call(bus.get(), Message(dbus_message_new_method_call(
                                              Service, path, "org.freedesktop.NetworkManager.Settings.Connection",
                                              "GetSettings")));
  if (!settingsReply) return std::nullopt;

  // a{sa{sv}}: settings by name; we want ipv4 -> method.
  DBusMessageIter top;
  if (!dbus_message_iter_init(settingsReply.get(), &top) || dbus_message_iter_get_arg_type(&top) != DBUS_TYPE_ARRAY) {
    return std::nullopt;
  }
  DBusMessageIter settings;
  dbus_message_iter_recurse(&top, &settings);
  // With {"connection": {...}, "ipv4": {"method": "auto"}} the first entry is passed over, the
  // second is entered and "auto" is returned. Without an "ipv4" entry the result is nullopt.
  while (dbus_message_iter_get_arg_type(&settings) == DBUS_TYPE_DICT_ENTRY) {
    DBusMessageIter entry;
    dbus_message_iter_recurse(&settings, &entry);
    const char* name = nullptr;
    dbus_message_iter_get_basic(&entry, &name);
    if (name != nullptr && std::strcmp(name, "ipv4") == 0 && dbus_message_iter_next(&entry) &&
        dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_ARRAY) {
      DBusMessageIter values;
      dbus_message_iter_recurse(&entry, &values);
      return StringEntry(&values, "method");
    }
    dbus_message_iter_next(&settings);
  }
  return std::nullopt;
}

}  // namespace quillex::platform::linuxnet
