// Runs inside WebKit's web process. It gives the page its window.external.testfun and its
// window.clipboardData, and tells the window about clicks and drags on the element ids the
// window binds. Nothing else lives here: the window owns the clipboard, which this side asks
// for at each call, and everything else.
#include "ClipboardBus.h"
#include "ScriptBridge.h"

#include <memory>
#include <string>
#include <webkit2/webkit-web-extension.h>

namespace {

// Element ids bound to window actions, reported to the window by user messages of these names.
constexpr const char* kBindingScript = R"JS(
(function (notify) {
  function within(target, id) {
    for (var el = target; el && el.nodeType === 1; el = el.parentElement) {
      if (el.id === id) return true;
    }
    return false;
  }
  var pressed = false;
  document.addEventListener('mousedown', function (e) { pressed = e.button === 0; }, true);
  document.addEventListener('mouseup', function () { pressed = false; }, true);
  document.addEventListener('click', function (e) {
    if (e.button !== 0) return;
    if (within(e.target, 'ButtonOK')) notify('ButtonOK');
    else if (within(e.target, 'ButtonMin')) notify('ButtonMin');
  }, true);
  document.addEventListener('mousemove', function (e) {
    if (pressed && (e.buttons & 1) && within(e.target, 'MoveHtml')) {
      pressed = false;
      notify('MoveHtml');
    }
  }, true);
})
)JS";

bool IsHostPage(WebKitFrame* frame) {
  const char* uri = webkit_frame_get_uri(frame);
  return webkit_frame_is_main_frame(frame) && uri != nullptr && g_str_has_prefix(uri, "res:");
}

std::string ArgumentText(GPtrArray* args, guint index) {
  if (index >= args->len) return {};
  auto* value = static_cast<JSCValue*>(g_ptr_array_index(args, index));
  if (jsc_value_is_undefined(value) || jsc_value_is_null(value)) return {};
  g_autofree char* text = jsc_value_to_string(value);
  return text != nullptr ? text : std::string();
}

void TestFun(GPtrArray* args, gpointer page) {
  JSCContext* context = jsc_context_get_current();
  const std::string value = ArgumentText(args, 0);
  const std::string command = ArgumentText(args, 1);
  drayko::bridge::TestFun(
      value, command,
      [context](const std::string& script) {
        g_autoptr(JSCValue) result = jsc_context_evaluate(context, script.c_str(), -1);
        // A missing page function or an error inside it is not the caller's concern.
        jsc_context_clear_exception(context);
      },
      [page](std::string_view text) {
        webkit_web_page_send_message_to_view(
            WEBKIT_WEB_PAGE(page), webkit_user_message_new("OutsideFrame", g_variant_new_string(std::string(text).c_str())),
            nullptr, nullptr, nullptr);
      });
}

// The address of the window's clipboard service, handed over when the web process starts.
std::string& ClipboardAddress() {
  static std::string address;
  return address;
}

// The private connection to the window's clipboard service, made at the first use and made
// again once a lost one is noticed.
GDBusConnection* ClipboardConnection() {
  static GDBusConnection* connection = nullptr;
  if (connection != nullptr && g_dbus_connection_is_closed(connection)) g_clear_object(&connection);
  if (connection == nullptr && !ClipboardAddress().empty()) {
    GError* error = nullptr;
    connection = g_dbus_connection_new_for_address_sync(
        ClipboardAddress().c_str(), G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT, nullptr, nullptr, &error);
    if (connection == nullptr) {
      g_printerr("drayko web extension: no clipboard: %s\n", error->message);
      g_error_free(error);
    }
  }
  return connection;
}

// Waits for the window's answer without running this process's main loop, so nothing else of
// the page runs in between. Null when the window did not answer.
GVariant* CallClipboard(const char* method, GVariant* parameters, const GVariantType* reply) {
  GDBusConnection* connection = ClipboardConnection();
  if (connection == nullptr) {
    if (parameters != nullptr) g_variant_unref(g_variant_ref_sink(parameters));
    return nullptr;
  }
  GError* error = nullptr;
  GVariant* result = g_dbus_connection_call_sync(connection, nullptr, drayko::bridge::kClipboardObjectPath,
                                                 drayko::bridge::kClipboardInterface, method, parameters, reply,
                                                 G_DBUS_CALL_FLAGS_NONE, drayko::bridge::kClipboardCallTimeoutMs,
                                                 nullptr, &error);
  if (result == nullptr) {
    g_printerr("drayko web extension: the clipboard did not answer: %s\n", error->message);
    g_error_free(error);
  }
  return result;
}

bool IsTextFormat(GPtrArray* args) { return g_ascii_strcasecmp(ArgumentText(args, 0).c_str(), "Text") == 0; }

gboolean SetClipboardData(GPtrArray* args, gpointer) {
  if (!IsTextFormat(args)) return FALSE;
  g_autoptr(GVariant) done =
      CallClipboard(drayko::bridge::kClipboardSetText, g_variant_new("(s)", ArgumentText(args, 1).c_str()), nullptr);
  return done != nullptr;
}

// The desktop clipboard's text as it is now.
char* GetClipboardData(GPtrArray* args, gpointer) {
  if (!IsTextFormat(args)) return nullptr;
  g_autoptr(GVariant) reply = CallClipboard(drayko::bridge::kClipboardGetText, nullptr, G_VARIANT_TYPE("(s)"));
  if (reply == nullptr) return g_strdup("");
  const char* text = nullptr;
  g_variant_get(reply, "(&s)", &text);
  return g_strdup(text);
}

gboolean ClearClipboardData(GPtrArray*, gpointer) {
  g_autoptr(GVariant) done = CallClipboard(drayko::bridge::kClipboardClear, nullptr, nullptr);
  return done != nullptr;
}

void InstallClipboardData(JSCContext* context, WebKitWebPage* page) {
  g_autoptr(JSCValue) clipboard = jsc_value_new_object(context, nullptr, nullptr);
  const struct {
    const char* name;
    GCallback callback;
    GType returns;
  } methods[] = {{"setData", G_CALLBACK(SetClipboardData), G_TYPE_BOOLEAN},
                 {"getData", G_CALLBACK(GetClipboardData), G_TYPE_STRING},
                 {"clearData", G_CALLBACK(ClearClipboardData), G_TYPE_BOOLEAN}};
  for (const auto& method : methods) {
    g_autoptr(JSCValue) function =
        jsc_value_new_function_variadic(context, method.name, method.callback, page, nullptr, method.returns);
    jsc_value_object_set_property(clipboard, method.name, function);
  }
  g_autoptr(JSCValue) window = jsc_context_get_global_object(context);
  jsc_value_object_define_property_data(
      window, "clipboardData", static_cast<JSCValuePropertyFlags>(JSC_VALUE_PROPERTY_CONFIGURABLE), clipboard);
}

void InstallExternal(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!IsHostPage(frame)) return;
  g_autoptr(JSCContext) context = webkit_frame_get_js_context(frame);
  g_autoptr(JSCValue) external = jsc_value_new_object(context, nullptr, nullptr);
  g_autoptr(JSCValue) testfun = jsc_value_new_function_variadic(
      context, "testfun", G_CALLBACK(TestFun), page, nullptr, G_TYPE_NONE);
  jsc_value_object_set_property(external, "testfun", testfun);
  g_autoptr(JSCValue) window = jsc_context_get_global_object(context);
  jsc_value_object_define_property_data(
      window, "external",
      static_cast<JSCValuePropertyFlags>(JSC_VALUE_PROPERTY_CONFIGURABLE), external);
  InstallClipboardData(context, page);
}

void Notify(const char* name, gpointer page) {
  webkit_web_page_send_message_to_view(WEBKIT_WEB_PAGE(page), webkit_user_message_new(name, nullptr),
                                       nullptr, nullptr, nullptr);
}

// Runs in the bindings' world, which the page cannot reach. A frame whose load failed shows the
// window's notice through srcdoc, which outweighs src: left in place, the page setting the frame's
// address again (often to the one it already has) would show the notice for good. So such a frame
// loads its address again when the page next sets it, and when the window says the platform
// answers again.
constexpr const char* kFailedFramesScript = R"JS(
var failedFrames = (function () {
  var showing = [];
  function loadAgain(frame) {
    var at = showing.indexOf(frame);
    if (at < 0) return;
    showing.splice(at, 1);
    frame.removeAttribute('srcdoc');
  }
  new MutationObserver(function (records) {
    records.forEach(function (record) { loadAgain(record.target); });
  }).observe(document, { subtree: true, attributes: true, attributeFilter: ['src'] });
  return {
    show: function (uri, html) {
      var frames = document.getElementsByTagName('iframe');
      for (var i = 0; i < frames.length; i++) {
        if (frames[i].src !== uri) continue;
        if (showing.indexOf(frames[i]) < 0) showing.push(frames[i]);
        frames[i].srcdoc = html;
      }
    },
    reload: function () { showing.slice().forEach(loadAgain); }
  };
})();
)JS";

WebKitScriptWorld* BindingsWorld() {
  // The world lives as long as the web process.
  static WebKitScriptWorld* world = webkit_script_world_new();
  return world;
}

// The bindings' context of the page's frame, kept from when the bindings were installed.
struct ContextUnref {
  void operator()(JSCContext* context) const { g_object_unref(context); }
};

std::unique_ptr<JSCContext, ContextUnref>& HostPageBindings() {
  static std::unique_ptr<JSCContext, ContextUnref> context;
  return context;
}

// The window reports a frame whose load failed: that frame shows the window's page instead.
void ShowInFrames(const char* uri, const char* html) {
  JSCContext* context = HostPageBindings().get();
  if (context == nullptr) return;
  g_autoptr(JSCValue) frames = jsc_context_get_value(context, "failedFrames");
  g_autoptr(JSCValue) done = jsc_value_object_invoke_method(frames, "show", G_TYPE_STRING, uri, G_TYPE_STRING, html,
                                                            G_TYPE_NONE);
  jsc_context_clear_exception(context);
}

// The platform answers again: the frames that show the window's page load their address again.
void ReloadFailedFrames() {
  JSCContext* context = HostPageBindings().get();
  if (context == nullptr) return;
  g_autoptr(JSCValue) frames = jsc_context_get_value(context, "failedFrames");
  g_autoptr(JSCValue) done = jsc_value_object_invoke_method(frames, "reload", G_TYPE_NONE);
  jsc_context_clear_exception(context);
}

// The home frame shows the platform's page. Where that page takes the frame to another site,
// the window refuses the frame's response and, told by these messages that the home frame was
// leaving its page, has the page show that site in a view of its own over the frame.
constexpr const char* kHomeFrameScript = R"JS(
(function (notify) {
  if (window.name !== 'iframepc') return;
  notify('HomeFrameShown');
  addEventListener('beforeunload', function () { notify('HomeFrameLeaving'); }, true);
})
)JS";

bool InHostPage(WebKitWebPage* page) {
  const char* uri = webkit_web_page_get_uri(page);
  return uri != nullptr && g_str_has_prefix(uri, "res:");
}

// Runs `script`, a function of one argument, with the function that sends the window a message.
void RunWithNotify(JSCContext* context, WebKitWebPage* page, const char* script) {
  g_autoptr(JSCValue) notify = jsc_value_new_function(
      context, "notify", G_CALLBACK(Notify), page, nullptr, G_TYPE_NONE, 1, G_TYPE_STRING);
  g_autoptr(JSCValue) install = jsc_context_evaluate(context, script, -1);
  g_autoptr(JSCValue) done = jsc_value_function_call(install, JSC_TYPE_VALUE, notify, G_TYPE_NONE);
  jsc_context_clear_exception(context);
}

// Every new document of a frame of the page clears the default world's window; the watch goes
// into the bindings' world of that frame, which the frame's page cannot reach.
void WatchHomeFrame(WebKitScriptWorld*, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (webkit_frame_is_main_frame(frame) || !InHostPage(page)) return;
  g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(frame, BindingsWorld());
  RunWithNotify(context, page, kHomeFrameScript);
}

// The bindings run in a world of their own so the page can neither see nor remove them.
void InstallBindings(WebKitScriptWorld* world, WebKitWebPage* page, WebKitFrame* frame, gpointer) {
  if (!IsHostPage(frame)) return;
  g_autoptr(JSCContext) context = webkit_frame_get_js_context_for_script_world(frame, world);
  RunWithNotify(context, page, kBindingScript);
  g_autoptr(JSCValue) frames = jsc_context_evaluate(context, kFailedFramesScript, -1);
  jsc_context_clear_exception(context);
  HostPageBindings().reset(JSC_CONTEXT(g_object_ref(context)));
}

gboolean OnViewMessage(WebKitWebPage*, WebKitUserMessage* message, gpointer) {
  const char* name = webkit_user_message_get_name(message);
  GVariant* parameters = webkit_user_message_get_parameters(message);
  if (g_strcmp0(name, "FrameLoadFailed") == 0) {
    if (parameters != nullptr && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ss)"))) {
      const char* uri = nullptr;
      const char* html = nullptr;
      g_variant_get(parameters, "(&s&s)", &uri, &html);
      ShowInFrames(uri, html);
    }
    return TRUE;
  }
  if (g_strcmp0(name, "ReloadFailedFrames") == 0) {
    ReloadFailedFrames();
    return TRUE;
  }
  return FALSE;
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize_with_user_data(WebKitWebExtension* extension,
                                                                               GVariant* clipboardAddress) {
  if (clipboardAddress != nullptr && g_variant_is_of_type(clipboardAddress, G_VARIANT_TYPE_STRING)) {
    ClipboardAddress() = g_variant_get_string(clipboardAddress, nullptr);
  }
  g_signal_connect(extension, "page-created", G_CALLBACK(+[](WebKitWebExtension*, WebKitWebPage* page, gpointer) {
                     g_signal_connect(page, "user-message-received", G_CALLBACK(OnViewMessage), nullptr);
                   }), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared",
                   G_CALLBACK(InstallExternal), nullptr);
  g_signal_connect(webkit_script_world_get_default(), "window-object-cleared", G_CALLBACK(WatchHomeFrame), nullptr);
  g_signal_connect(BindingsWorld(), "window-object-cleared", G_CALLBACK(InstallBindings), nullptr);
}
