"""Draws the shapefiles of the map renderer benchmark with mapnik and prints the median
render time of each view as JSON: python3 native_map_renderer_mapnik.py SETUP.json.

SETUP holds "width", "height", "runs", "lines" and "polygons" (shapefile paths), the
layers' colours and widths, and "views": [[minx, miny, maxx, maxy], ...]."""
import json
import statistics
import sys
import time

import mapnik


def main():
    setup = json.load(open(sys.argv[1]))
    m = mapnik.Map(setup["width"], setup["height"])
    m.background = mapnik.Color("white")

    def stroke():
        line = mapnik.LineSymbolizer()
        line.stroke = mapnik.Color(setup["stroke"])
        line.stroke_width = setup["strokeWidth"]
        return line

    fill = mapnik.PolygonSymbolizer()
    fill.fill = mapnik.Color(setup["fill"])
    for name, symbols in (("polygons", [fill, stroke()]), ("lines", [stroke()])):
        style = mapnik.Style()
        rule = mapnik.Rule()
        for symbol in symbols:
            rule.symbols.append(symbol)
        style.rules.append(rule)
        m.append_style(name, style)

    for name in ("polygons", "lines"):
        layer = mapnik.Layer(name)
        layer.datasource = mapnik.Shapefile(file=setup[name])
        layer.styles.append(name)
        m.layers.append(layer)

    results = []
    for box in setup["views"]:
        m.zoom_to_box(mapnik.Box2d(*box))
        times = []
        for _ in range(setup["runs"]):
            image = mapnik.Image(setup["width"], setup["height"])
            start = time.perf_counter()
            mapnik.render(m, image)
            times.append((time.perf_counter() - start) * 1000.0)
        results.append(statistics.median(times))
    print(json.dumps(results))


main()
