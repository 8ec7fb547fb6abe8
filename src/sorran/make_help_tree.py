#!/usr/bin/env python3
"""Makes help_code_tree.inc, the prefix-code tree the help screens are
compressed with.

The tree codes 138 byte values: the printable characters 20h to 7Eh, the
carriage return, the code page 437 box-drawing characters B3h to DAh, the light
shade B0h and the full block DBh. Each is weighted as it occurs in the help
screens of the spreadsheet: blanks first (a screen is 80 columns of mostly
blank), then the letters in order of English frequency, carriage returns,
digits and punctuation, and last the box-drawing characters, which frame the
screens. The code lengths come from a length-limited Huffman construction
(package-merge, at most 18 bits); the codes are then assigned canonically
(shorter codes first, equal lengths by byte value), which gives the blank the
only 2-bit code, 00. Inner nodes are numbered breadth first from the root,
the "1" child before the "0" child, so that node 0 is the root with inner
nodes 2 and 1, node 1 has inner nodes 4 and 3, and node 2 has the blank and
inner node 5.

Run: python3 make_help_tree.py > help_code_tree.inc
"""
import sys

MAX_BITS = 18


def weights():
    w = {}
    w[0x20] = 260000  # blank
    # Letters by English frequency (per 100000 letters), lower case; capitals
    # a fifth of that (headings, key names).
    freq = {
        'e': 12702, 't': 9056, 'a': 8167, 'o': 7507, 'i': 6966, 'n': 6749,
        's': 6327, 'h': 6094, 'r': 5987, 'd': 4253, 'l': 4025, 'c': 2782,
        'u': 2758, 'm': 2406, 'w': 2360, 'f': 2228, 'g': 2015, 'y': 1974,
        'p': 1929, 'b': 1492, 'v': 978, 'k': 772, 'j': 153, 'x': 150,
        'q': 95, 'z': 74,
    }
    for ch, f in freq.items():
        w[ord(ch)] = f * 4
        w[ord(ch.upper())] = f * 4 // 5
    w[0x0D] = 9000  # one per screen line
    for d in range(10):
        w[ord('0') + d] = 900 - 40 * d
    punct = {'.': 3000, ',': 2200, '-': 1800, '\\': 1700, ':': 900,
             '(': 700, ')': 700, '/': 600, "'": 500, '"': 400, '=': 400,
             '+': 300, '*': 260, '<': 240, '>': 240, '?': 200, '!': 150,
             ';': 150, '@': 120, '#': 110, '$': 110, '%': 100, '&': 90,
             '[': 80, ']': 80, '_': 60, '^': 40, '{': 20, '}': 20, '|': 16,
             '~': 8, '`': 4}
    for ch, f in punct.items():
        if f:
            w[ord(ch)] = f
    # The frame of a screen: straight single and double lines most, then the
    # corners, then the junctions; the mixed single/double pieces are rare.
    box = {0xC4: 2500, 0xB3: 1800, 0xCD: 1600, 0xBA: 1200,
           0xDA: 120, 0xBF: 120, 0xC0: 120, 0xD9: 120,
           0xC9: 110, 0xBB: 110, 0xC8: 110, 0xBC: 110,
           0xC3: 60, 0xB4: 60, 0xC2: 50, 0xC1: 50, 0xC5: 30,
           0xCC: 40, 0xB9: 40, 0xCB: 30, 0xCA: 30, 0xCE: 20,
           0xB0: 80, 0xDB: 60}
    for b, f in box.items():
        w[b] = f
    # The mixed pieces halve down a tail.
    tail = [0xC7, 0xB6, 0xD1, 0xCF, 0xD5, 0xB8, 0xD4, 0xBE, 0xD6, 0xB7,
            0xD3, 0xBD, 0xC6, 0xB5, 0xD2, 0xD0, 0xD7, 0xD8]
    f = 12.0
    for b in tail:
        w[b] = f
        f /= 2
    return w


def package_merge(items, limit):
    """Code lengths of at most `limit` bits for (weight, symbol) items."""
    leaves = sorted(items)
    lengths = {s: 0 for _, s in leaves}
    packages = [(wt, [s]) for wt, s in leaves]
    current = list(packages)
    for _ in range(limit - 1):
        paired = [(current[i][0] + current[i + 1][0], current[i][1] + current[i + 1][1])
                  for i in range(0, len(current) - 1, 2)]
        current = sorted(packages + paired, key=lambda p: p[0])
    for _, syms in current[:2 * len(leaves) - 2]:
        for s in syms:
            lengths[s] += 1
    return lengths


def main():
    w = weights()
    assert len(w) == 138, len(w)
    lengths = package_merge([(wt, s) for s, wt in w.items()], MAX_BITS)
    assert sum(2.0 ** -n for n in lengths.values()) == 1.0
    order = sorted(lengths, key=lambda s: (lengths[s], s))
    codes = {}
    code = 0
    prev = lengths[order[0]]
    for s in order:
        code <<= lengths[s] - prev
        prev = lengths[s]
        codes[s] = format(code, '0%db' % lengths[s])
        code += 1
    # Build the tree from the codes, then number the inner nodes breadth first.
    root = {}
    for s, c in codes.items():
        node = root
        for bit in c[:-1]:
            node = node.setdefault(bit, {})
        node[c[-1]] = s
    number = {}
    queue = [root]
    nodes = []
    while queue:
        node = queue.pop(0)
        number[id(node)] = len(nodes)
        nodes.append(node)
        for bit in '10':
            if isinstance(node[bit], dict):
                queue.append(node[bit])
    zero, one, kinds = [], [], []
    for node in nodes:
        k = 0
        for bit, table, mask in (('0', zero, 1), ('1', one, 2)):
            child = node[bit]
            if isinstance(child, dict):
                table.append(number[id(child)])
                k |= mask
            else:
                table.append(child)
        kinds.append(k)
    assert len(nodes) == 137
    assert min(lengths.values()) == 2 and max(lengths.values()) == MAX_BITS

    def table(name, values):
        out = ['const uint8_t %s[137] = {' % name]
        for i in range(0, 137, 12):
            out.append('    ' + ', '.join('0x%02X' % v for v in values[i:i + 12]) + ',')
        out.append('};')
        return '\n'.join(out)

    print("""// The help screens' prefix-code tree: 137 inner nodes (node 0 the root) and
// 138 leaves, codes of 2 to 18 bits. Made by make_help_tree.py: the byte
// values are the printable characters 20h to 7Eh, the carriage return, the
// box-drawing characters B3h to DAh, the light shade B0h and the full block
// DBh, weighted as help text (blank first, then letters by English frequency,
// carriage returns, digits, punctuation, the frame characters); the lengths
// come from a length-limited Huffman construction, the codes are canonical
// (the blank is 00) and the inner nodes are numbered breadth first, the "1"
// child before the "0" child.
//
// Indexed by node number. child_kinds bit 0: the "0" child is an inner node
// and zero_child holds its number (else a leaf, zero_child holding the byte);
// bit 1: the same of the "1" child and one_child.""")
    print(table('zero_child', zero))
    print(table('one_child', one))
    print(table('child_kinds', kinds))
    hist = {}
    for n in lengths.values():
        hist[n] = hist.get(n, 0) + 1
    sys.stderr.write('lengths: %s\n' % sorted(hist.items()))


main()
