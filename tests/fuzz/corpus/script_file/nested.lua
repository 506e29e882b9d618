local t = { [1] = "x]]y", nested = { deeper = {} } }
function mouseEvent(e, x, y, w) return e == 1 end
--8<--
a.b.c
