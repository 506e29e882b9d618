function update(t)
    total = (total or 0) + t
end

function attached(target) end

--8<--
sandbox.lua#plain
