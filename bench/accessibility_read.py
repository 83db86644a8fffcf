# Times a screen reader's reading of a list through the Atspi library: the name and the states
# of every item, read afresh (the library's cache cleared first), as a reader does when it
# enters the list. Each named program is read in turn, RUNS times.
# Usage: python3 accessibility_read.py RUNS ITEMS LABEL=PID...
import statistics
import sys
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402


def application(pid, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            child = desktop.get_child_at_index(i)
            try:
                if child is not None and child.get_process_id() == pid:
                    return child
            except Exception:
                pass
        time.sleep(0.1)
    sys.exit(f"no application of process {pid}")


def find_list(node):
    if node.get_role() == Atspi.Role.LIST:
        return node
    for i in range(node.get_child_count()):
        child = node.get_child_at_index(i)
        found = find_list(child) if child is not None else None
        if found is not None:
            return found
    return None


def wait_for_list(app, items, timeout=60):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        app.clear_cache()
        found = find_list(app)
        if found is not None and found.get_child_count() >= items:
            return found
        time.sleep(0.2)
    sys.exit("the list never had all its items")


def read(app, items):
    app.clear_cache()
    start = time.monotonic()
    view = find_list(app)
    names = []
    for i in range(view.get_child_count()):
        item = view.get_child_at_index(i)
        names.append(item.get_name())
        item.get_state_set()
    elapsed = time.monotonic() - start
    if len(names) != items or any(not n for n in names):
        sys.exit(f"read {len(names)} items, some unnamed")
    return elapsed


def main():
    runs, items = int(sys.argv[1]), int(sys.argv[2])
    programs = [(label, application(int(pid)))
                for label, pid in (a.split("=", 1) for a in sys.argv[3:])]
    for _, app in programs:
        wait_for_list(app, items)
    times = {label: [] for label, _ in programs}
    # Alternating, so a busy moment of the machine falls on both.
    for _ in range(runs):
        for label, app in programs:
            times[label].append(read(app, items))
    print(f"reading {items} items (name and states), {runs} runs each")
    for label, taken in times.items():
        print(f"  {label:10} median {statistics.median(taken) * 1000:7.1f} ms   "
              f"min {min(taken) * 1000:7.1f} ms   max {max(taken) * 1000:7.1f} ms")


main()
