#pragma once

// Points, sizes and rectangles of the drawing layer: double precision, origin top left, y downwards.
// Plain values; usable from any thread.
namespace ui {

struct Point {
    double x = 0;
    double y = 0;
    friend bool operator==(const Point&, const Point&) = default;
};

struct Size {
    double width = 0;
    double height = 0;
    friend bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return width < 0 ? x + width : x; }
    double minY() const { return height < 0 ? y + height : y; }
    double maxX() const { return width < 0 ? x : x + width; }
    double maxY() const { return height < 0 ? y : y + height; }
    double midX() const { return (minX() + maxX()) / 2; }
    double midY() const { return (minY() + maxY()) / 2; }

    // The same area with a non-negative width and height.
    Rect standardized() const { return {minX(), minY(), maxX() - minX(), maxY() - minY()}; }
    Rect insetBy(double dx, double dy) const { return {x + dx, y + dy, width - 2 * dx, height - 2 * dy}; }
    bool isZero() const { return x == 0 && y == 0 && width == 0 && height == 0; }
    bool isEmpty() const { return !(width != 0 && height != 0); }

    // Half-open containment, [minX, maxX) x [minY, maxY): two rectangles that share an edge never both contain a
    // point of it. An empty rectangle contains nothing.
    bool contains(Point p) const {
        return !isEmpty() && p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }

    // The smallest rectangle holding both; an empty one adds nothing.
    Rect united(Rect other) const {
        if (other.isEmpty()) return standardized();
        if (isEmpty()) return other.standardized();
        const double left = minX() < other.minX() ? minX() : other.minX();
        const double top = minY() < other.minY() ? minY() : other.minY();
        const double right = maxX() > other.maxX() ? maxX() : other.maxX();
        const double bottom = maxY() > other.maxY() ? maxY() : other.maxY();
        return {left, top, right - left, bottom - top};
    }
    // The area both share; zero when they share none.
    Rect intersected(Rect other) const {
        const double left = minX() > other.minX() ? minX() : other.minX();
        const double top = minY() > other.minY() ? minY() : other.minY();
        const double right = maxX() < other.maxX() ? maxX() : other.maxX();
        const double bottom = maxY() < other.maxY() ? maxY() : other.maxY();
        if (isEmpty() || other.isEmpty() || right <= left || bottom <= top) return {};
        return {left, top, right - left, bottom - top};
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

}  // namespace ui
