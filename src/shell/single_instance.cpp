/*
 * Elects one process per user through a file lock and passes later launches' arguments to it over
 * a Unix socket. The constructor tries the lock once; after that listen works only for the holder,
 * and forward is the call for everyone else. One connection carries one JSON object, and closing
 * it marks the end of the message. The receiving side gathers chunks in on_read and read_more
 * until that end, then parses them and calls the handler, all from GLib callbacks and without
 * blocking the loop.
 */
#include "shell/single_instance.hpp"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gio/gio.h>
#include <gio/gunixsocketaddress.h>

#include <chrono>
#include <cstring>
#include <nlohmann/json.hpp>
#include <thread>

#include <spdlog/spdlog.h>

#include "config/config.hpp"
#include "paths/temp.hpp"

namespace tavlendo::shell {

namespace {

// 1 MiB for one message. on_read drops a connection that would exceed it without parsing anything,
// so a peer can't make the buffer grow without bound.
constexpr size_t kMaxMessage = 1 << 20;

std::string name_with(const char* suffix) { return std::string(config::kIdentifier) + suffix; }

// Compares the user id the kernel reports for the other end with our own. on_incoming asks before
// reading, forward before sending; when no credentials are available the answer is no.
bool peer_is_us(GSocket* socket) {
  GError* error = nullptr;
  GCredentials* creds = g_socket_get_credentials(socket, &error);
  if (!creds) {
    if (error) g_error_free(error);
    return false;
  }
  uid_t uid = g_credentials_get_unix_user(creds, nullptr);
  g_object_unref(creds);
  return uid == getuid();
}

}  // namespace

bool session_bus_reachable() {
  const char* address = g_getenv("DBUS_SESSION_BUS_ADDRESS");
  bool configured = address && *address;
  if (!configured) {
    // GLib also finds the bus at $XDG_RUNTIME_DIR/bus; without either it would try to start one.
    const char* runtime = g_getenv("XDG_RUNTIME_DIR");
    configured = runtime && *runtime && std::filesystem::exists(std::filesystem::path(runtime) / "bus");
  }
  if (!configured) return false;
  // A configured address may belong to a bus that has gone, so only a real connection counts.
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    if (error) g_error_free(error);
    return false;
  }
  g_object_unref(bus);
  return true;
}

std::filesystem::path FallbackInstance::default_folder() {
  const char* runtime = g_getenv("XDG_RUNTIME_DIR");
  if (runtime && runtime[0] == '/') {
    // lstat doesn't follow a symbolic link, so a link fails the folder test. The mask 077 demands
    // that group and others have no rights: 0700 passes, 0750 leaves 050 and falls through to the
    // temporary folder.
    struct stat st {};
    if (::lstat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0) {
      return runtime;
    }
  }
  return paths::private_temp_dir();
}

// Lives on the heap because the "incoming" signal keeps a raw pointer to handler, which must not
// move while the service runs.
struct FallbackInstance::Listener {
  GSocketService* service = nullptr;
  Handler handler;
};

FallbackInstance::FallbackInstance(std::filesystem::path folder) : folder_(std::move(folder)) {
  auto lock_path = folder_ / name_with(".lock");
  int fd = ::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) {
    spdlog::warn("single-instance lock {} unavailable: {}", lock_path.string(), std::strerror(errno));
    return;  // neither primary nor reachable: run on our own
  }
  // LOCK_NB returns at once when another process holds the lock; lock_fd_ then stays -1 and
  // primary() is false. The kernel drops the lock when its holder dies, so a leftover lock file
  // blocks nobody.
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
    lock_fd_ = fd;
  } else {
    ::close(fd);
  }
}

FallbackInstance::~FallbackInstance() {
  if (listener_ && listener_->service) {
    g_socket_service_stop(listener_->service);
    g_object_unref(listener_->service);
  }
  // Only the lock holder removes the socket, and before releasing the lock; the other way round it
  // could delete the socket of the next primary.
  if (lock_fd_ >= 0) {
    ::unlink((folder_ / name_with(".sock")).c_str());
    ::close(lock_fd_);
  }
}

namespace {

// State of one connection between asynchronous reads. It owns a reference to the connection,
// borrows the handler, and is deleted by on_read when reading ends.
struct Incoming {
  GSocketConnection* connection;
  FallbackInstance::Handler* handler;
  std::string data;
  char buffer[8192];
};

void read_more(Incoming* in);

void on_read(GObject* source, GAsyncResult* result, gpointer user) {
  auto* in = static_cast<Incoming*>(user);
  GError* error = nullptr;
  gssize n = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &error);
  // Data within the limit is stored and the next read started. End of stream (0), an error (-1)
  // and an oversized message all go on to the cleanup below, but only end of stream is parsed.
  if (n > 0 && in->data.size() + static_cast<size_t>(n) <= kMaxMessage) {
    in->data.append(in->buffer, static_cast<size_t>(n));
    read_more(in);
    return;
  }
  if (error) g_error_free(error);
  if (n == 0) {
    // With exceptions off, broken JSON gives a discarded value that fails is_object. Array members
    // that aren't strings are skipped: ["a.pdf", 3] reaches the handler as ["a.pdf"].
    auto msg = nlohmann::json::parse(in->data, nullptr, false);
    if (msg.is_object() && msg.contains("args") && msg["args"].is_array() && msg.contains("cwd") &&
        msg["cwd"].is_string()) {
      std::vector<std::string> args;
      for (const auto& a : msg["args"]) {
        if (a.is_string()) args.push_back(a.get<std::string>());
      }
      (*in->handler)(std::move(args), msg["cwd"].get<std::string>());
    }
  }
  g_object_unref(in->connection);
  delete in;
}

void read_more(Incoming* in) {
  GInputStream* stream = g_io_stream_get_input_stream(G_IO_STREAM(in->connection));
  g_input_stream_read_async(stream, in->buffer, sizeof in->buffer, G_PRIORITY_DEFAULT, nullptr, on_read, in);
}

gboolean on_incoming(GSocketService*, GSocketConnection* connection, GObject*, gpointer user) {
  if (!peer_is_us(g_socket_connection_get_socket(connection))) {
    spdlog::warn("single-instance socket: connection from another user refused");
    return TRUE;
  }
  // The extra reference keeps the connection open after this signal handler returns, while the
  // reads are still pending.
  auto* in = new Incoming{G_SOCKET_CONNECTION(g_object_ref(connection)), static_cast<FallbackInstance::Handler*>(user), {}, {}};
  read_more(in);
  return TRUE;
}

}  // namespace

void FallbackInstance::listen(Handler handler) {
  if (lock_fd_ < 0) return;
  auto sock_path = folder_ / name_with(".sock");
  ::unlink(sock_path.c_str());  // a socket left by a process that died; we hold the lock now
  listener_ = std::make_unique<Listener>();
  listener_->handler = std::move(handler);
  listener_->service = g_socket_service_new();
  GSocketAddress* address = g_unix_socket_address_new(sock_path.c_str());
  GError* error = nullptr;
  // The socket file takes its mode from the umask when it is bound, so group and others get no
  // access from the start. The umask belongs to the whole process and is restored straight after.
  mode_t old = ::umask(077);
  bool ok = g_socket_listener_add_address(G_SOCKET_LISTENER(listener_->service), address, G_SOCKET_TYPE_STREAM,
                                          G_SOCKET_PROTOCOL_DEFAULT, nullptr, nullptr, &error);
  ::umask(old);
  g_object_unref(address);
  if (!ok) {
    spdlog::warn("single-instance socket {} unavailable: {}", sock_path.string(), error ? error->message : "");
    if (error) g_error_free(error);
    return;
  }
  g_signal_connect(listener_->service, "incoming", G_CALLBACK(on_incoming), &listener_->handler);
  g_socket_service_start(listener_->service);
}

// Retries only a failed connect, 50 times 100 ms apart, so it can block the caller for about five
// seconds. Once connected, the first outcome is final. True means that the whole message was sent,
// not that the handler has run.
bool FallbackInstance::forward(const std::vector<std::string>& args, const std::string& cwd) {
  auto sock_path = folder_ / name_with(".sock");
  // Paths may hold bytes that aren't UTF-8; the replace mode substitutes them where dump would
  // otherwise throw.
  std::string message = nlohmann::json({{"args", args}, {"cwd", cwd}})
                            .dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  // The first process may still be starting: its socket appears shortly after its lock.
  for (int attempt = 0; attempt < 50; ++attempt) {
    GError* error = nullptr;
    GSocket* socket = g_socket_new(G_SOCKET_FAMILY_UNIX, G_SOCKET_TYPE_STREAM, G_SOCKET_PROTOCOL_DEFAULT, &error);
    if (!socket) {
      if (error) g_error_free(error);
      return false;
    }
    GSocketAddress* address = g_unix_socket_address_new(sock_path.c_str());
    bool connected = g_socket_connect(socket, address, nullptr, &error);
    g_object_unref(address);
    if (connected) {
      bool sent = false;
      if (peer_is_us(socket)) {
        size_t done = 0;
        // One send may take only part of the message, so the loop goes on from the first unsent
        // byte.
        while (done < message.size()) {
          gssize n = g_socket_send(socket, message.data() + done, message.size() - done, nullptr, nullptr);
          if (n <= 0) break;
          done += static_cast<size_t>(n);
        }
        sent = done == message.size();
      }
      g_socket_close(socket, nullptr);
      g_object_unref(socket);
      return sent;
    }
    if (error) g_error_free(error);
    g_object_unref(socket);
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return false;
}

}  // namespace tavlendo::shell
