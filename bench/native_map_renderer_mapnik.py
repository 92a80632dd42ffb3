"""Draws the shapefiles of the map renderer benchmark with mapnik and prints the median
render time of each view as JSON: python3 native_map_renderer_mapnik.py SPEC.json.

SPEC holds "width", "height", "runs", "lines" and "polygons" (shapefile paths), the
layers' colours and widths, and "views": [[minx, miny, maxx, maxy], ...]."""
import json
import statistics
import sys
import time

import mapnik


def main():
    spec = json.load(open(sys.argv[1]))
    m = mapnik.Map(spec["width"], spec["height"])
    m.background = mapnik.Color("white")

    def stroke():
        line = mapnik.LineSymbolizer()
        line.stroke = mapnik.Color(spec["stroke"])
        line.stroke_width = spec["strokeWidth"]
        return line

    fill = mapnik.PolygonSymbolizer()
    fill.fill = mapnik.Color(spec["fill"])
    for name, symbols in (("polygons", [fill, stroke()]), ("lines", [stroke()])):
        style = mapnik.Style()
        rule = mapnik.Rule()
        for symbol in symbols:
            rule.symbols.append(symbol)
        style.rules.append(rule)
        m.append_style(name, style)

    for name in ("polygons", "lines"):
        layer = mapnik.Layer(name)
        layer.datasource = mapnik.Shapefile(file=spec[name])
        layer.styles.append(name)
        m.layers.append(layer)

    results = []
    for box in spec["views"]:
        m.zoom_to_box(mapnik.Box2d(*box))
        times = []
        for _ in range(spec["runs"]):
            image = mapnik.Image(spec["width"], spec["height"])
            start = time.perf_counter()
            mapnik.render(m, image)
            times.append((time.perf_counter() - start) * 1000.0)
        results.append(statistics.median(times))
    print(json.dumps(results))


main()
