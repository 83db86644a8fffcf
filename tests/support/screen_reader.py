# A screen reader's view of one program, for end-to-end tests: reads its accessibility tree and
# listens to its events through the Atspi library, as screen readers do. Run with the system's
# python3 (python3-gi, gir1.2-atspi-2.0) on the session bus the program uses.
#
# It answers one JSON request per line on standard input with one JSON line on standard output:
#   {"op": "wait", "pid": N, "timeout": S}          the program's application is on the bus
#   {"op": "tree"}                                  every object: path, role, name, states ...
#   {"op": "set_value", "path": [...], "value": X}  through the Value interface
#   {"op": "action", "path": [...], "name": "..."}  does the named action
#   {"op": "listen", "types": ["object:...", ...]}  from now on, collects those events
#   {"op": "events"}                                the events collected since the last ask
# Paths are child indices from the application. Events stay in the queue of the bus while a
# request is answered and are taken in order afterwards.
import json
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

app = None
listeners = []
events = []


def find_app(pid, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            child = desktop.get_child_at_index(i)
            try:
                if child is not None and child.get_process_id() == pid:
                    return child
            except GLib.Error:
                pass
        time.sleep(0.1)
    return None


# Later releases of the library call the push button "button" (the same role): one name here.
BUTTON = getattr(Atspi.Role, "BUTTON", None) or Atspi.Role.PUSH_BUTTON


def role_of(node):
    role = node.get_role()
    return "button" if role == BUTTON else role.value_nick


def action_name(node, index):
    # Deprecated in later releases of the library, whose bindings still offer nothing else.
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", DeprecationWarning)
        return Atspi.Action.get_action_name(node, index)


def at(path):
    node = app
    for index in path:
        node = node.get_child_at_index(index)
    return node


def describe(node, path):
    entry = {
        "path": path,
        "role": role_of(node),
        "name": node.get_name(),
        "description": node.get_description(),
        "states": sorted(s.value_nick for s in node.get_state_set().get_states()),
        "interfaces": sorted(node.get_interfaces()),
    }
    if "Value" in entry["interfaces"]:
        entry["value"] = {
            "current": node.get_current_value(),
            "minimum": node.get_minimum_value(),
            "maximum": node.get_maximum_value(),
            "increment": node.get_minimum_increment(),
        }
    if "Action" in entry["interfaces"]:
        entry["actions"] = [action_name(node, i) for i in range(node.get_n_actions())]
    return entry


def tree():
    nodes = []

    def walk(node, path):
        nodes.append(describe(node, path))
        for i in range(node.get_child_count()):
            child = node.get_child_at_index(i)
            if child is not None:
                walk(child, path + [i])

    walk(app, [])
    return nodes


def on_event(event):
    source = event.source
    entry = {"type": event.type, "detail1": event.detail1, "detail2": event.detail2,
             "t": time.monotonic()}
    try:
        entry["role"] = role_of(source)
        entry["name"] = source.get_name()
    except GLib.Error:
        entry["role"] = entry["name"] = None
    data = event.any_data
    if isinstance(data, (str, int, float, bool)):
        entry["data"] = data
    events.append(entry)


def answer(request):
    global app, events
    op = request["op"]
    if op == "wait":
        app = find_app(request["pid"], request.get("timeout", 30))
        return {"ok": app is not None}
    if op == "tree":
        return {"ok": True, "nodes": tree()}
    if op == "set_value":
        return {"ok": bool(at(request["path"]).set_current_value(float(request["value"])))}
    if op == "action":
        node = at(request["path"])
        for i in range(node.get_n_actions()):
            if action_name(node, i) == request["name"]:
                return {"ok": bool(node.do_action(i))}
        return {"ok": False, "error": "no such action"}
    if op == "listen":
        for event_type in request["types"]:
            listener = Atspi.EventListener.new(on_event)
            listener.register(event_type)
            listeners.append(listener)
        return {"ok": True}
    if op == "events":
        taken, events = events, []
        return {"ok": True, "events": taken, "now": time.monotonic()}
    return {"ok": False, "error": "unknown request"}


def on_input(source, condition):
    line = sys.stdin.readline()
    if not line:
        loop.quit()
        return False
    try:
        reply = answer(json.loads(line))
    except Exception as error:  # the test reads what went wrong
        reply = {"ok": False, "error": repr(error)}
    sys.stdout.write(json.dumps(reply, ensure_ascii=False) + "\n")
    sys.stdout.flush()
    return True


loop = GLib.MainLoop()
GLib.io_add_watch(sys.stdin.fileno(), GLib.IO_IN | GLib.IO_HUP, on_input)
sys.stdout.write(json.dumps({"ok": True, "ready": True}) + "\n")
sys.stdout.flush()
loop.run()
