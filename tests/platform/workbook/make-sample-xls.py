#!/usr/bin/python3
# Writes sample.xls, the .xls workbook of test_workbook (the tests write their .xlsx and CSV
# files themselves; nothing here can write .xls, so this one is kept in the tree). Made with
# Debian's python3-xlwt: /usr/bin/python3 make-sample-xls.py. damaged.xls beside it is this
# file with a few bytes changed at random, one on which libfreexl's own reading crashes.
import datetime
import xlwt

book = xlwt.Workbook(encoding="utf-8")
lines = book.add_sheet("Lines")
date = xlwt.easyxf(num_format_str="yyyy-mm-dd")
stamp = xlwt.easyxf(num_format_str="yyyy-mm-dd hh:mm:ss")
for c, title in enumerate(["Code", "Name", "Qty", "Price", "Date", "Flag"]):
    lines.write(0, c, title)
lines.write(1, 0, "K-1")
lines.write(1, 1, "شیر پاستوریزه")
lines.write(1, 2, 3)
lines.write(1, 3, 12500.75)
lines.write(1, 4, datetime.date(2024, 3, 20), date)
lines.write(1, 5, True)
lines.write(2, 0, "K-2")
lines.write(2, 2, 0)
lines.write(2, 3, -4.5)
lines.write(2, 4, datetime.datetime(2024, 3, 20, 12, 0, 0), stamp)
lines.write(2, 5, False)
lines.write(4, 2, 7)
other = book.add_sheet("Other")
other.write(0, 0, "second sheet")
book.save("sample.xls")
