bool krp_solid_at(vec2 position);

// Samples every half cell from start to end: (last free sample, 1) on a hit,
// (end, 0) when free, (start, -1) for a ray that is refused.
vec3 krp_surface(vec2 start, vec2 end) {
    float distance = length(end - start);
    if (isnan(distance) || isinf(distance) || distance > 512.0) return vec3(start, -1.0);
    int steps = max(1, int(ceil(distance * 2.0)));
    vec2 previous = start;
    for (int k = 1; k <= steps; ++k) {
        vec2 point = start + (end - start) * float(k) / float(steps);
        if (krp_solid_at(point)) return vec3(previous, 1.0);
        previous = point;
    }
    return vec3(end, 0.0);
}
