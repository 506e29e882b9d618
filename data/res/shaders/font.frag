// Text: glyph textures hold coverage in alpha (one byte a pixel). With
// DISTANCE_FIELD the alpha is a distance to the glyph edge, 0.5 on it;
// u_cutoff.x scales the edge softness, u_cutoff.y the opacity.
uniform sampler2D u_texture;
#ifdef DISTANCE_FIELD
uniform vec2 u_cutoff;
#endif

varying vec2 v_texCoord;
varying vec4 v_color;

void main()
{
#ifdef DISTANCE_FIELD
    float distance = texture2D(u_texture, v_texCoord).a;
    float softness = fwidth(distance) * u_cutoff.x;
    float alpha = smoothstep(0.5 - softness, 0.5 + softness, distance) * u_cutoff.y;
#else
    float alpha = texture2D(u_texture, v_texCoord).a;
#endif
    gl_FragColor = vec4(v_color.rgb, v_color.a * alpha);
}
