#!/usr/bin/env python3
"""Writes drive.nmea: a drive through Madrid and a short one in Buenos Aires, as a GPS receiver
logs it once a second ($GPRMC then $GPGGA, each with its checksum).

The drive holds what a tracker must cope with: outages (void fixes: RMC status V, GGA quality 0,
written once with empty fields and once repeating the last position as some receivers do), stretches
of poor accuracy (high HDOP, scattered positions), one jump of about 400 m, stops at traffic lights,
and a stretch south of the equator and west of Greenwich. The dates are in 2024, so a two-digit
year reads right however a reader widens it.

Deterministic: the same output every run. Usage: generate.py [output, default drive.nmea beside it]
"""
import datetime
import math
import os
import random
import sys

EARTH_RADIUS = 6371008.8
KNOTS_PER_MS = 1.943844

# (latitude, longitude, speed in m/s of the leg that starts here, seconds stopped here)
MADRID = [
    (40.41690, -3.70350, 9, 0),    # Puerta del Sol
    (40.42010, -3.70590, 11, 0),   # Callao, then Gran Via
    (40.42190, -3.70900, 11, 0),
    (40.42340, -3.71220, 11, 0),   # Plaza de Espana
    (40.42660, -3.71460, 11, 0),   # Princesa
    (40.43000, -3.71700, 11, 0),
    (40.43450, -3.71930, 10, 20),  # Moncloa: a red light
    (40.43060, -3.71450, 11, 0),   # Alberto Aguilera
    (40.42960, -3.70720, 11, 0),
    (40.42880, -3.70190, 11, 0),   # Bilbao
    (40.42770, -3.69580, 11, 0),   # Alonso Martinez
    (40.42520, -3.69080, 16, 15),  # Colon: a red light, then the Castellana north
    (40.43050, -3.68960, 16, 0),
    (40.43770, -3.69100, 16, 0),
    (40.44600, -3.69200, 15, 0),   # Nuevos Ministerios: round the block and back south
    (40.44620, -3.69320, 15, 0),
    (40.44000, -3.69190, 16, 0),
    (40.43050, -3.69000, 16, 0),
    (40.42520, -3.69110, 11, 0),   # Colon
    (40.41930, -3.69300, 11, 0),   # Cibeles
    (40.41400, -3.69280, 11, 0),   # Paseo del Prado
    (40.40730, -3.69150, 10, 0),   # Atocha
    (40.41150, -3.69850, 10, 0),   # Anton Martin
    (40.41470, -3.70190, 9, 0),
    (40.41690, -3.70350, 0, 0),    # Sol again
]
BUENOS_AIRES = [
    (-34.60370, -58.38160, 12, 0),  # Obelisco, south on 9 de Julio
    (-34.61000, -58.38130, 12, 10),
    (-34.61800, -58.38100, 12, 0),
    (-34.62700, -58.38080, 0, 0),   # Constitucion
]

# Madrid, by second of the drive: [start, end) ranges.
POOR_ACCURACY = [(150, 195, (6.0, 12.0), 25.0), (760, 790, (4.5, 5.5), 12.0)]  # HDOP range, scatter (m)
OUTAGE_EMPTY = [(330, 345)]
OUTAGE_STALE = [(900, 908)]
JUMP_AT, JUMP_METRES = 620, 400.0
GAP_BETWEEN_CITIES = 10  # seconds of void fixes, empty fields

START = datetime.datetime(2024, 5, 14, 9, 12, 0, tzinfo=datetime.timezone.utc)


def distance(a, b):
    la1, lo1, la2, lo2 = map(math.radians, (a[0], a[1], b[0], b[1]))
    h = math.sin((la2 - la1) / 2) ** 2 + math.cos(la1) * math.cos(la2) * math.sin((lo2 - lo1) / 2) ** 2
    return 2 * EARTH_RADIUS * math.asin(math.sqrt(h))


def bearing(a, b):
    la1, lo1, la2, lo2 = map(math.radians, (a[0], a[1], b[0], b[1]))
    y = math.sin(lo2 - lo1) * math.cos(la2)
    x = math.cos(la1) * math.sin(la2) - math.sin(la1) * math.cos(la2) * math.cos(lo2 - lo1)
    return (math.degrees(math.atan2(y, x)) + 360) % 360


def offset(point, north, east):
    lat = point[0] + math.degrees(north / EARTH_RADIUS)
    lon = point[1] + math.degrees(east / (EARTH_RADIUS * math.cos(math.radians(point[0]))))
    return lat, lon


def drive(waypoints, jump_at=None, jump_metres=0.0):
    """The true position, speed and course for each second along the waypoints."""
    seconds = []
    leg, along, t = 0, 0.0, 0
    stopped = waypoints[0][3]
    course = bearing(waypoints[0], waypoints[1])
    while leg < len(waypoints) - 1:
        a, b = waypoints[leg], waypoints[leg + 1]
        length = distance(a, b)
        f = along / length
        here = (a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f)
        course = bearing(a, b)
        speed = 0.0 if stopped > 0 else a[2]
        seconds.append((here, speed, course))
        t += 1
        if stopped > 0:
            stopped -= 1
            continue
        along += speed + (jump_metres if t == jump_at else 0.0)
        while leg < len(waypoints) - 1 and along >= distance(waypoints[leg], waypoints[leg + 1]):
            along -= distance(waypoints[leg], waypoints[leg + 1])
            leg += 1
            if leg < len(waypoints) - 1:
                stopped = waypoints[leg][3]
                if stopped:
                    along = 0.0  # wait at the line, not beyond it
    seconds.append((waypoints[-1][:2], 0.0, course))
    return seconds


def checksum(body):
    value = 0
    for c in body.encode('ascii'):
        value ^= c
    return '%02X' % value


def sentence(body):
    return '$%s*%s\r\n' % (body, checksum(body))


def latitude_field(lat):
    degrees = int(abs(lat))
    minutes = (abs(lat) - degrees) * 60
    return '%02d%08.5f' % (degrees, minutes), 'N' if lat >= 0 else 'S'


def longitude_field(lon):
    degrees = int(abs(lon))
    minutes = (abs(lon) - degrees) * 60
    return '%03d%08.5f' % (degrees, minutes), 'E' if lon >= 0 else 'W'


def within(t, ranges):
    return any(start <= t < end for start, end, *_ in ranges)


class Receiver:
    def __init__(self, rng):
        self.rng = rng
        self.last = None  # the last valid fix: position, speed, course, altitude

    def fix(self, when, position, speed, course, hdop, satellites, altitude, geoid):
        hhmmss = when.strftime('%H%M%S.00')
        date = when.strftime('%d%m%y')
        lat, ns = latitude_field(position[0])
        lon, ew = longitude_field(position[1])
        self.last = (lat, ns, lon, ew, altitude, geoid)
        rmc = 'GPRMC,%s,A,%s,%s,%s,%s,%.2f,%.1f,%s,,,A' % (hhmmss, lat, ns, lon, ew, speed * KNOTS_PER_MS, course, date)
        gga = 'GPGGA,%s,%s,%s,%s,%s,1,%02d,%.1f,%.1f,M,%.1f,M,,' % (
            hhmmss, lat, ns, lon, ew, satellites, hdop, altitude, geoid)
        return sentence(rmc) + sentence(gga)

    def void(self, when, stale):
        hhmmss = when.strftime('%H%M%S.00')
        date = when.strftime('%d%m%y')
        if stale and self.last:
            lat, ns, lon, ew, altitude, geoid = self.last
            rmc = 'GPRMC,%s,V,%s,%s,%s,%s,0.00,,%s,,,N' % (hhmmss, lat, ns, lon, ew, date)
            gga = 'GPGGA,%s,%s,%s,%s,%s,0,03,25.5,%.1f,M,%.1f,M,,' % (hhmmss, lat, ns, lon, ew, altitude, geoid)
        else:
            rmc = 'GPRMC,%s,V,,,,,,,%s,,,N' % (hhmmss, date)
            gga = 'GPGGA,%s,,,,,0,00,99.99,,,,,,' % hhmmss
        return sentence(rmc) + sentence(gga)


def scatter(rng, position, metres):
    return offset(position, rng.gauss(0, metres), rng.gauss(0, metres))


def main():
    out_path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), 'drive.nmea')
    rng = random.Random(20240514)
    receiver = Receiver(rng)
    lines = []
    when = START

    for t, (position, speed, course) in enumerate(drive(MADRID, JUMP_AT, JUMP_METRES)):
        if within(t, OUTAGE_EMPTY) or within(t, OUTAGE_STALE):
            lines.append(receiver.void(when, within(t, OUTAGE_STALE)))
        else:
            poor = next((p for p in POOR_ACCURACY if p[0] <= t < p[1]), None)
            if poor:
                hdop = rng.uniform(*poor[2])
                satellites = rng.choice((4, 5))
                position = scatter(rng, position, poor[3])
            else:
                hdop = rng.uniform(0.7, 1.3)
                satellites = rng.choice((9, 10, 11, 12))
                position = scatter(rng, position, 1.0)
            lines.append(receiver.fix(when, position, speed, course, hdop, satellites, 655.0 + rng.uniform(-3, 3), 51.5))
        when += datetime.timedelta(seconds=1)

    for _ in range(GAP_BETWEEN_CITIES):
        lines.append(receiver.void(when, stale=False))
        when += datetime.timedelta(seconds=1)

    for position, speed, course in drive(BUENOS_AIRES):
        position = scatter(rng, position, 1.0)
        lines.append(receiver.fix(when, position, speed, course, rng.uniform(0.7, 1.3),
                                  rng.choice((8, 9, 10)), 25.0 + rng.uniform(-2, 2), 15.2))
        when += datetime.timedelta(seconds=1)

    with open(out_path, 'w', newline='') as f:
        f.write(''.join(lines))
    print('%s: %d seconds, %s to %s' % (out_path, len(lines), START.isoformat(), when.isoformat()))


if __name__ == '__main__':
    main()
