"""Text for the engine's messages: each is one line, whatever a word of input, a value or a path
it echoes holds."""


def shown(word, most=20):
    """A word of input (bytes) or a value (text) for a message: at most MOST characters, and
    each byte outside printable ASCII of a word as \\xHH, so that a message can neither run on
    nor change the terminal."""
    cut = word[:most]
    if isinstance(cut, bytes):
        cut = "".join(chr(b) if 32 <= b < 127 else "\\x%02x" % b for b in cut)
    return cut + ("..." if len(word) > most else "")


def printable(line):
    """LINE with each control character as \\xHH (or \\uHHHH), and each byte of a command-line
    word or a path that is not UTF-8, which Python holds as a lone surrogate, as that byte."""
    out = []
    for c in line:
        code = ord(c)
        if 0xDC80 <= code <= 0xDCFF:
            out.append("\\x%02x" % (code - 0xDC00))
        elif c.isprintable():
            out.append(c)
        else:
            out.append("\\x%02x" % code if code < 256 else "\\u%04x" % code)
    return "".join(out)
