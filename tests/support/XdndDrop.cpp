/*
 * Plays the source side of one XDND drop over an X connection opened for that call alone.
 * dropOnWindow reads the target's protocol version, takes the drag selection, sends enter and
 * position, and then lets the target's replies drive the rest. nextEvent feeds that loop under one
 * shared deadline, handOver answers data requests, and sendMessage builds each outgoing client
 * message. The order matters: the selection must be owned before the target hears of the drag, and
 * the drop goes out only after an accepting status.
 */
#include "support/XdndDrop.h"

#include <memory>
#include <poll.h>
#include <QDeadlineTimer>

// Last: Xlib's macros (None, Bool, Status ...) would clash with the headers above.
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace {

struct Closer {
    void operator()(Display* display) const { XCloseDisplay(display); }
};

// The protocol's messages and names.
struct Atoms {
    // False makes the server create a missing atom, so a name no other client has used yet still
    // gets a valid one.
    explicit Atoms(Display* d)
        : aware(XInternAtom(d, "XdndAware", False)), enter(XInternAtom(d, "XdndEnter", False)),
          position(XInternAtom(d, "XdndPosition", False)),
          status(XInternAtom(d, "XdndStatus", False)), drop(XInternAtom(d, "XdndDrop", False)),
          finished(XInternAtom(d, "XdndFinished", False)),
          leave(XInternAtom(d, "XdndLeave", False)),
          selection(XInternAtom(d, "XdndSelection", False)),
          copy(XInternAtom(d, "XdndActionCopy", False)),
          uriList(XInternAtom(d, "text/uri-list", False)) {}
    Atom aware, enter, position, status, drop, finished, leave, selection, copy, uriList;
};

// Format 32 sends the five values as 32-bit items, though Xlib takes them as longs. With an empty
// event mask the server delivers the event to the client that created the target window.
void sendMessage(Display* d, Window target, Atom type, long l0, long l1, long l2, long l3,
                 long l4) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.display = d;
    event.xclient.window = target;
    event.xclient.message_type = type;
    event.xclient.format = 32;
    event.xclient.data.l[0] = l0;
    event.xclient.data.l[1] = l1;
    event.xclient.data.l[2] = l2;
    event.xclient.data.l[3] = l3;
    event.xclient.data.l[4] = l4;
    XSendEvent(d, target, False, NoEventMask, &event);
    XFlush(d);
}

// The next event, waiting until the deadline; false when none came.
bool nextEvent(Display* d, XEvent& event, const QDeadlineTimer& deadline) {
    // XPending is asked before the socket is polled: Xlib may already have queued events it read
    // earlier, and poll would not report those.
    while (!XPending(d)) {
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return false;
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        poll(&fd, 1, int(std::min<qint64>(left, 100)));
    }
    XNextEvent(d, &event);
    return true;
}

// Answers the target's request for the data.
void handOver(Display* d, const XSelectionRequestEvent& request, const Atoms& atoms,
              const QByteArray& data) {
    XEvent reply{};
    reply.xselection.type = SelectionNotify;
    reply.xselection.display = d;
    reply.xselection.requestor = request.requestor;
    reply.xselection.selection = request.selection;
    reply.xselection.target = request.target;
    reply.xselection.time = request.time;
    // Property 0 tells the requestor that the conversion was refused. It stays so for any target
    // other than text/uri-list.
    reply.xselection.property = 0;
    if (request.target == atoms.uriList) {
        // A requestor may leave the property unset; by X convention the target atom's name is then
        // used for it.
        const Atom property = request.property ? request.property : request.target;
        XChangeProperty(d, request.requestor, property, atoms.uriList, 8, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()));
        reply.xselection.property = property;
    }
    XSendEvent(d, request.requestor, False, NoEventMask, &reply);
    XFlush(d);
}

} // namespace

bool dropOnWindow(const QString& display, qulonglong window, QPoint at, const QList<QUrl>& urls,
                  int timeoutMs) {
    const std::unique_ptr<Display, Closer> connection(XOpenDisplay(display.toLatin1().constData()));
    if (!connection)
        return false;
    Display* d = connection.get();
    const Atoms atoms(d);
    const Window target = Window(window);
    QByteArray data;
    for (const QUrl& url : urls)
        data += url.toEncoded() + "\r\n";

    // The version the target speaks, at most 5.
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* value = nullptr;
    if (XGetWindowProperty(d, target, atoms.aware, 0, 1, False, AnyPropertyType, &type, &format,
                           &count, &after, &value) != Success ||
        !value || count == 0) {
        if (value)
            XFree(value);
        return false;
    }
    // Xlib returns format 32 data as an array of longs, whatever the size of a long. A target
    // announcing 4 gives 4, one announcing 6 gives 5.
    const long version = std::min<long>(5, *reinterpret_cast<long*>(value));
    XFree(value);

    // The window is never mapped. It exists to own the selection and to be the address the target
    // replies to.
    const Window source = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, atoms.selection, source, CurrentTime);
    // The version sits in the top byte, so 5 becomes 0x05000000. The low bit stays clear, which
    // says that the types offered are all in this message.
    sendMessage(d, target, atoms.enter, long(source), version << 24, long(atoms.uriList), 0, 0);
    // The point is packed as x in the high 16 bits and y in the low: (300, 200) becomes
    // 0x012C00C8.
    sendMessage(d, target, atoms.position, long(source), 0, long(at.x()) << 16 | at.y(),
                CurrentTime, long(atoms.copy));

    const QDeadlineTimer deadline(timeoutMs);
    bool accepted = false;
    bool dropped = false;
    XEvent event;
    while (nextEvent(d, event, deadline)) {
        // The target may ask for the data before or after the drop, so requests are answered at
        // any stage.
        if (event.type == SelectionRequest) {
            handOver(d, event.xselectionrequest, atoms, data);
            continue;
        }
        if (event.type != ClientMessage)
            continue;
        const XClientMessageEvent& message = event.xclient;
        // Only the first status decides. Once the drop is sent, later ones are ignored, so it
        // cannot be sent twice.
        if (message.message_type == atoms.status && !dropped) {
            accepted = message.data.l[1] & 1;
            if (!accepted) {
                sendMessage(d, target, atoms.leave, long(source), 0, 0, 0, 0);
                break;
            }
            sendMessage(d, target, atoms.drop, long(source), 0, CurrentTime, 0, 0);
            dropped = true;
        } else if (message.message_type == atoms.finished) {
            XDestroyWindow(d, source);
            return accepted;
        }
    }
    XDestroyWindow(d, source);
    return false;
}
