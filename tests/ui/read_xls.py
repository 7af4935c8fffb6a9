"""Prints a worksheet as an independent reader (xlrd) sees it.

First line: rows columns. Then one line per cell that is not empty:
row<TAB>column<TAB>type<TAB>value, with type "number" or "text".
"""
import sys

import xlrd

book = xlrd.open_workbook(sys.argv[1], encoding_override="cp932")
sheet = book.sheet_by_index(0)
print(sheet.nrows, sheet.ncols)
for r in range(sheet.nrows):
    for c in range(sheet.ncols):
        cell = sheet.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_NUMBER:
            print(f"{r}\t{c}\tnumber\t{cell.value!r}")
        elif cell.ctype == xlrd.XL_CELL_TEXT:
            print(f"{r}\t{c}\ttext\t{cell.value}")
