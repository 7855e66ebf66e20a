"""The benchmark scripts' table: one row a figure, grouped by table size, columns right-aligned
where they hold numbers, and a legend under it."""


def print_table(head, rows, legend):
    """head: six column titles; rows: tuples of six strings (entries first); legend: text."""
    widths = [max(len(r[i]) for r in list(rows) + [head]) for i in range(6)]

    def line(r):
        return "  ".join(r[i].rjust(widths[i]) if i in (0, 2, 3, 4) else r[i].ljust(widths[i])
                         for i in range(6)).rstrip()

    print(line(head))
    print("-" * (sum(widths) + 10))
    last = None
    for r in rows:
        if last is not None and r[0] != last:
            print()
        last = r[0]
        print(line(r))
    print("\n" + legend)
