/*
 * Draws the LED1 circuit diagram as a list of drawing steps. It shows a grid on paper, the display
 * body with eight segment lines from P0 pins through series resistors, and the common anode joined
 * and fed from the supply through a PNP transistor. The transistor's base runs through a resistor
 * down to P2.6, and labels name the other digits' select lines. Small helpers each push one or a
 * few steps onto a shared vector. Schematic calls the section builders in a fixed order, so later
 * sections come after earlier ones in the list.
 */
#include "seg7demo/schematic.h"

#include <array>
#include <cmath>
#include <initializer_list>

namespace seg7demo {

namespace {

using tk::DrawStep;
using tk::Point;
using Steps = std::vector<DrawStep>;

const tk::Color kPaper = tk::Rgb(0xFF, 0xFC, 0xF8);
const tk::Color kGrid = tk::Rgb(0xF0, 0xF0, 0xEB);
const tk::Color kFlagFill = tk::Rgb(0xFF, 0xFF, 0x80);
const tk::Color kDarkRed = tk::Rgb(0x80, 0x00, 0x00);
const tk::Color kNavy = tk::Rgb(0x00, 0x00, 0x80);
const tk::Color kBodyFill = tk::Rgb(0xFF, 0xFF, 0xB0);
const tk::Color kSegmentFill = tk::Rgb(0xCA, 0xC6, 0xB0);
const tk::Color kSegmentOutline = tk::Rgb(0x00, 0x00, 0xB0);
const tk::Color kWire = tk::kBlack;

constexpr int kGridPitch = 18;

// The eight segment lines, top to bottom, and the display body they enter.
constexpr int kFirstRowY = 35;
// Rows sit 18 px apart from y 35, so the last of the eight, row 7, is at 35 + 7 × 18 = 161, inside
// the body that spans y 17 to 177.
constexpr int kRowPitch = 18;
constexpr int kRowCount = 8;
constexpr int kBodyLeft = 136, kBodyTop = 17, kBodyRight = 242, kBodyBottom = 177;

// The common-anode side: where the two anode pins join, the transistor, the
// supply, and the line of port symbols along the bottom edge.
constexpr int kAnodeJunctionX = 278;
constexpr int kBaseBarY = 52;
constexpr int kBaseBarLeft = 314, kBaseBarRight = 348;
// Midway along the base bar: (314 + 348) / 2 = 331.
constexpr int kBaseX = 331;
// The collector and emitter leads rise from feet 8 px inside the bar ends (x 322 and 340) to these
// tops on the row 0 wire, so both leads slant outward.
constexpr int kCollectorTopX = 310, kEmitterTopX = 352;
constexpr int kSupplyX = 402;
constexpr int kBottomFlagTop = 149, kBottomFlagBottom = 190, kBottomFlagHalfWidth = 9;

// Row 2, for example, is at 35 + 2 × 18 = 71.
int RowY(int row) { return kFirstRowY + kRowPitch * row; }

// Unless given, a shape takes the default colour as its fill and a one-pixel pen.
DrawStep Shape(DrawStep::Type type, std::initializer_list<Point> points, tk::Color pen,
               tk::Color fill = tk::kDefaultColor, int penWidth = 1) {
  DrawStep step;
  step.type = type;
  step.points = points;
  step.pen = pen;
  step.fill = fill;
  step.penWidth = penWidth;
  return step;
}

void Line(Steps& steps, Point from, Point to, tk::Color pen = kWire, int penWidth = 1) {
  steps.push_back(Shape(DrawStep::Type::Line, {from, to}, pen, tk::kDefaultColor, penWidth));
}

void Rectangle(Steps& steps, Point topLeft, Point bottomRight, tk::Color pen, tk::Color fill = tk::kDefaultColor) {
  steps.push_back(Shape(DrawStep::Type::Rectangle, {topLeft, bottomRight}, pen, fill));
}

void Text(Steps& steps, Point corner, const ByteText& text, tk::Color colour, int height, bool upward = false) {
  DrawStep step;
  step.type = DrawStep::Type::Text;
  step.points = {corner};
  step.pen = colour;
  step.text = text;
  step.textHeight = height;
  step.upward = upward;
  steps.push_back(step);
}

// A small disc: a 6 × 6 ellipse around the centre, filled in its own outline colour.
void Dot(Steps& steps, Point centre, tk::Color colour) {
  steps.push_back(Shape(DrawStep::Type::Ellipse, {{centre.x - 3, centre.y - 3}, {centre.x + 3, centre.y + 3}},
                        colour, colour));
}

// Grid lines run every 18 px across the whole picture; Schematic pushes them before any other
// step.
void Grid(Steps& steps) {
  for (int x = 0; x < kSchematicWidth; x += kGridPitch) Line(steps, {x, 0}, {x, kSchematicHeight - 1}, kGrid);
  for (int y = 0; y < kSchematicHeight; y += kGridPitch) Line(steps, {0, y}, {kSchematicWidth - 1, y}, kGrid);
}

// A port symbol pointing right, its wire leaving the point at (46, y).
void PortFlagRight(Steps& steps, int y, const ByteText& label) {
  // A pentagon 16 px high, flat from x 4 to 38, narrowing to its point at x 46 on the wire's y.
  steps.push_back(Shape(DrawStep::Type::Polygon, {{4, y - 8}, {38, y - 8}, {46, y}, {38, y + 8}, {4, y + 8}},
                        kDarkRed, kFlagFill));
  Text(steps, {8, y - 7}, label, kDarkRed, 12);
}

// A port symbol at the bottom edge pointing up, its wire leaving the point.
void PortFlagUp(Steps& steps, int centreX, const ByteText& label) {
  const int left = centreX - kBottomFlagHalfWidth, right = centreX + kBottomFlagHalfWidth;
  // The point is at kBottomFlagTop (149), the shoulders 8 px lower and the base on
  // kBottomFlagBottom (190). For centre 331 the sides run at x 322 and 340.
  steps.push_back(Shape(DrawStep::Type::Polygon,
                        {{left, kBottomFlagBottom},
                         {left, kBottomFlagTop + 8},
                         {centreX, kBottomFlagTop},
                         {right, kBottomFlagTop + 8},
                         {right, kBottomFlagBottom}},
                        kDarkRed, kFlagFill));
  // The label runs upward from near the base, inside the flag.
  Text(steps, {centreX - 6, kBottomFlagBottom - 3}, label, kDarkRed, 11, true);
}

// One segment line: port symbol, wire, series resistor, wire into the body,
// with the display's pin number above the wire and its pin name inside.
void SegmentLine(Steps& steps, int row, const ByteText& port, const ByteText& pin, const ByteText& pinName) {
  const int y = RowY(row);
  PortFlagRight(steps, y, port);
  Line(steps, {46, y}, {60, y});
  // The series resistor: a box from x 60 to 85 standing across the wire.
  Rectangle(steps, {60, y - 5}, {85, y + 6}, tk::kBlue);
  Line(steps, {85, y}, {kBodyLeft, y});
  // Right-aligned just short of the body, so one- and two-digit pins line up.
  Text(steps, {kBodyLeft - 3 - 6 * static_cast<int>(pin.size()), y - 12}, pin, tk::kBlack, 10);
  Text(steps, {kBodyLeft + 4, y - 6}, pinName, kDarkRed, 11);
}

// The outline digit 8 inside the body, leaning right like a real display.
Point Slanted(int x, int y) {
  constexpr int kMiddleY = 97;
  // Shifts x by a tenth of the distance above y 97, rounded. So y 64 gives +3, y 130 gives
  // lround(−3.3) = −3, and y 97 itself stays put.
  return {x + static_cast<int>(std::lround((kMiddleY - y) * 0.1)), y};
}

// A six-cornered bar pointed at both ends and 6 px thick; each corner is slanted on its own so the
// bar leans with the digit.
void HorizontalSegment(Steps& steps, int left, int right, int y) {
  steps.push_back(Shape(DrawStep::Type::Polygon,
                        {Slanted(left, y), Slanted(left + 3, y - 3), Slanted(right - 3, y - 3), Slanted(right, y),
                         Slanted(right - 3, y + 3), Slanted(left + 3, y + 3)},
                        kSegmentOutline, kSegmentFill));
}

void VerticalSegment(Steps& steps, int x, int top, int bottom) {
  steps.push_back(Shape(DrawStep::Type::Polygon,
                        {Slanted(x, top), Slanted(x + 3, top + 3), Slanted(x + 3, bottom - 3), Slanted(x, bottom),
                         Slanted(x - 3, bottom - 3), Slanted(x - 3, top + 3)},
                        kSegmentOutline, kSegmentFill));
}

void OutlineDigit(Steps& steps) {
  // Segments start and stop 2 px short of each corner, which leaves gaps where they meet; a and d
  // run from x 176 to 202.
  constexpr int left = 174, right = 204, top = 64, middle = 97, bottom = 130;
  HorizontalSegment(steps, left + 2, right - 2, top);     // a
  VerticalSegment(steps, right, top + 2, middle - 2);     // b
  VerticalSegment(steps, right, middle + 2, bottom - 2);  // c
  HorizontalSegment(steps, left + 2, right - 2, bottom);  // d
  VerticalSegment(steps, left, middle + 2, bottom - 2);   // e
  VerticalSegment(steps, left, top + 2, middle - 2);      // f
  HorizontalSegment(steps, left + 2, right - 2, middle);  // g
  // The decimal point: x 211 at y 130 slants to 208, giving a box from (206, 128) to (211, 133).
  const Point point = Slanted(211, bottom);
  steps.push_back(Shape(DrawStep::Type::Ellipse, {{point.x - 2, point.y - 2}, {point.x + 3, point.y + 3}},
                        kSegmentOutline, kSegmentFill));
}

void DisplayBody(Steps& steps) {
  // Three parallel tables by row, top to bottom: row 0 is port P0.2, pin 7, segment a. The port
  // bits follow kSegmentBit in lamp order, so the drawing and the decoder agree on the wiring.
  static const std::array<ByteText, kRowCount> ports = {"P0.2", "P0.0", "P0.4", "P0.6",
                                                        "P0.7", "P0.1", "P0.3", "P0.5"};
  static const std::array<ByteText, kRowCount> pins = {"7", "6", "4", "2", "1", "9", "10", "5"};
  static const std::array<ByteText, kRowCount> pinNames = {"a", "b", "c", "d", "e", "f", "g", "DP"};
  // The body is pushed before the rows, so the pin names written inside it come later in the list.
  Rectangle(steps, {kBodyLeft, kBodyTop}, {kBodyRight, kBodyBottom}, kDarkRed, kBodyFill);
  Text(steps, {kBodyLeft + 1, 3}, "LED1", kNavy, 12);
  for (int row = 0; row < kRowCount; ++row) {
    const auto index = static_cast<std::size_t>(row);
    SegmentLine(steps, row, ports[index], pins[index], pinNames[index]);
  }
  OutlineDigit(steps);
}

// Both anode pins leave the body at the two top rows and meet in a junction.
void CommonAnode(Steps& steps) {
  // Anode pins 3 and 8 leave on rows 0 and 1, at y 35 and 53.
  static const std::array<ByteText, 2> pins = {"3", "8"};
  for (int row = 0; row < 2; ++row) {
    const int y = RowY(row);
    Text(steps, {kBodyRight - 10, y - 6}, "A", kDarkRed, 11);
    Line(steps, {kBodyRight, y}, {kAnodeJunctionX, y});
    Text(steps, {kBodyRight + 6, y - 12}, pins[static_cast<std::size_t>(row)], tk::kBlack, 10);
  }
  // Joins the two anode wires at x 278. The dot marks the junction on row 0, where the wire
  // continues right to the collector.
  Line(steps, {kAnodeJunctionX, RowY(0)}, {kAnodeJunctionX, RowY(1)}, kNavy);
  Dot(steps, {kAnodeJunctionX, RowY(0)}, kNavy);
  Line(steps, {kAnodeJunctionX, RowY(0)}, {kCollectorTopX, RowY(0)});
}

// The arrow of a PNP emitter points from the emitter lead into the base.
void EmitterArrow(Steps& steps, Point outer, Point base) {
  // Worked for the call from Transistor, with outer (352, 35) and foot (340, 52): dx −12, dy 17,
  // length about 20.8. The tip lies 80 % of the way along, at (342, 49) after rounding. The back
  // is 8 px behind the tip along the lead, and the two base corners lie 4 px to either side of it,
  // at (344, 40) and (350, 44).
  const double dx = base.x - outer.x, dy = base.y - outer.y;
  const double length = std::hypot(dx, dy);
  const double ux = dx / length, uy = dy / length;
  const double tipX = outer.x + dx * 0.8, tipY = outer.y + dy * 0.8;
  const double backX = tipX - 8 * ux, backY = tipY - 8 * uy;
  auto at = [](double x, double y) { return Point{static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))}; };
  steps.push_back(Shape(DrawStep::Type::Polygon,
                        {at(tipX, tipY), at(backX - 4 * uy, backY + 4 * ux), at(backX + 4 * uy, backY - 4 * ux)},
                        tk::kBlue, tk::kBlue));
}

void Transistor(Steps& steps) {
  const int wireY = RowY(0);
  const Point collectorFoot{kBaseBarLeft + 8, kBaseBarY};
  const Point emitterFoot{kBaseBarRight - 8, kBaseBarY};
  // The base bar, 3 px thick.
  Line(steps, {kBaseBarLeft, kBaseBarY}, {kBaseBarRight, kBaseBarY}, tk::kBlue, 3);
  Line(steps, collectorFoot, {kCollectorTopX, wireY}, tk::kBlue);
  Line(steps, emitterFoot, {kEmitterTopX, wireY}, tk::kBlue);
  EmitterArrow(steps, {kEmitterTopX, wireY}, emitterFoot);
  Text(steps, {kBaseBarLeft - 14, kBaseBarY - 12}, "Q", kNavy, 12);
  Text(steps, {kBaseBarLeft + 4, 19}, "9012", kNavy, 12);

  // Emitter to the supply.
  Line(steps, {kEmitterTopX, wireY}, {kSupplyX, wireY});
  // The supply is drawn as a 3 px bar, 20 px tall, across the wire end at x 402.
  Line(steps, {kSupplyX, wireY - 10}, {kSupplyX, wireY + 10}, kDarkRed, 3);
  Text(steps, {kSupplyX + 6, wireY - 6}, "5V", kDarkRed, 12);

  // Base through its resistor down to the P2.6 line.
  constexpr int resistorTop = 102, resistorBottom = 127;
  // Runs from the bar's middle down to the resistor (y 102 to 127) and on to the flag's point at y
  // 149. The flag is P2.6, kSelectBit's bit for LED1.
  Line(steps, {kBaseX, kBaseBarY}, {kBaseX, resistorTop});
  Rectangle(steps, {kBaseX - 6, resistorTop}, {kBaseX + 6, resistorBottom}, tk::kBlue);
  Text(steps, {kBaseX - 19, resistorTop + 6}, "R", kNavy, 12);
  Line(steps, {kBaseX, resistorBottom}, {kBaseX, kBottomFlagTop});
  PortFlagUp(steps, kBaseX, "P2.6");
}

// The other three digits' select lines, shown only by name.
void NetLabels(Steps& steps) {
  struct Net {
    int centreX;
    const char* port;
    const char* digit;
  };
  // Each entry pairs a P2 bit with its digit, as kSelectBit does: LED2 on bit 5, LED3 on 4, LED4
  // on 7.
  static const std::array<Net, 3> nets = {{{382, "P2.5", "LED2"}, {426, "P2.4", "LED3"}, {464, "P2.7", "LED4"}}};
  for (const Net& net : nets) {
    PortFlagUp(steps, net.centreX, net.port);
    // A 10 px stub rises from the flag's point (149 to 139), with the digit's name written upward
    // above it.
    Line(steps, {net.centreX, kBottomFlagTop}, {net.centreX, kBottomFlagTop - 10}, kNavy);
    Text(steps, {net.centreX - 6, kBottomFlagTop - 12}, net.digit, kNavy, 12, true);
  }
}

}  // namespace

// Grid first, then body, anode, transistor and the select-line labels. The background colour is
// set on the picture itself, not as a step.
tk::Picture Schematic() {
  tk::Picture picture;
  picture.width = kSchematicWidth;
  picture.height = kSchematicHeight;
  picture.background = kPaper;
  Grid(picture.steps);
  DisplayBody(picture.steps);
  CommonAnode(picture.steps);
  Transistor(picture.steps);
  NetLabels(picture.steps);
  return picture;
}

}  // namespace seg7demo
