# The tests' bridge between the page's stand-in Web Serial port and a
# pseudo-terminal: opens the pty in raw mode (as a serial line would be) and
# copies its bytes to standard output and standard input's bytes to it.
import os
import select
import sys
import tty

fd = os.open(sys.argv[1], os.O_RDWR | os.O_NOCTTY)
tty.setraw(fd)
while True:
    listos, _, _ = select.select([fd, 0], [], [])
    if fd in listos:
        datos = os.read(fd, 4096)
        if not datos:
            break
        os.write(1, datos)
    if 0 in listos:
        datos = os.read(0, 4096)
        if not datos:
            break
        os.write(fd, datos)
