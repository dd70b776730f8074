#!/usr/bin/python3
"""Measures how fast a window answers the window manager's ping (_NET_WM_PING) while it
works: python3 window_ping.py WINDOW-ID DONE-FILE. Pings every 50 ms until DONE-FILE
exists, then prints the number of pings, the median and the longest answer time in ms,
and the longest time without an answer."""
import os
import sys
import time

from Xlib import X, display
from Xlib.protocol import event

window_id, done_file = int(sys.argv[1], 0), sys.argv[2]
d = display.Display()
root = d.screen().root
# The ping's answer goes to the root window, as to a window manager; redirecting its
# windows as a window manager does would keep the message boxes from showing.
root.change_attributes(event_mask=X.StructureNotifyMask)
window = d.create_resource_object("window", window_id)
protocols, ping = d.intern_atom("WM_PROTOCOLS"), d.intern_atom("_NET_WM_PING")

answers, sent, serial = [], {}, 0
longest_silence, last_answer = 0.0, time.monotonic()
while not os.path.exists(done_file):
    serial += 1
    sent[serial] = time.monotonic()
    message = event.ClientMessage(window=window, client_type=protocols,
                                  data=(32, [ping, serial, window_id, 0, 0]))
    window.send_event(message, event_mask=X.NoEventMask)
    d.flush()
    deadline = time.monotonic() + 0.05
    while time.monotonic() < deadline:
        while d.pending_events():
            e = d.next_event()
            if e.type == X.ClientMessage and e.client_type == protocols:
                number = e.data[1][1]
                if number in sent:
                    now = time.monotonic()
                    answers.append((now - sent.pop(number)) * 1000)
                    longest_silence = max(longest_silence, now - last_answer)
                    last_answer = now
        time.sleep(0.002)
now = time.monotonic()
unanswered = [(now - t) * 1000 for t in sent.values()]
answers.sort()
print(f"pings: {serial}, answered: {len(answers)}, unanswered: {len(unanswered)}")
if answers:
    print(f"median answer: {answers[len(answers) // 2]:.1f} ms, longest answer: {answers[-1]:.1f} ms")
print(f"longest time without an answer: {max(longest_silence, now - last_answer) * 1000:.0f} ms")
